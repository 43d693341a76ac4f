// Guards new archives as the library writes them: stored, deflated, traditional and AES items,
// folders, Cyrillic names, Zip64 records forced and needed by size, a self-extractor stub and
// split volumes. Each archive must pass unzip -t, 7z t and Python's zipfile where they read it,
// and come back through our own reader byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ArchiveFixtures.h"
#include "TempDir.h"
#include "WriterFixtures.h"
#include "ZipFixtures.h"
#include "directory/TZADirManager.h"
#include "format/ByteReader.h"
#include "format/EndRecord.h"
#include "format/ExtraField.h"
#include "format/LocalHeader.h"
#include "format/ZipConstants.h"
#include "ziplib/EZAException.h"
#include "ziplib/TZipArchiver.h"

using namespace ziplib;
using namespace writertest;
using testsupport::HaveTool;
using testsupport::TempDir;

namespace {

// Writes archives through TZipArchiver and then checks them from outside, by byte offsets and with
// other tools, and from inside, by reading them back with our own reader. WriteNew takes a
// callback that sets modes, passwords, stubs and volumes on the archiver. StoredItems opens an
// archive with our reader, then finds each item's local header in the raw bytes at the offset the
// central directory gives, so that both copies of a field can be compared. Split sets one volume
// layout for all the split tests, and callbacks on OnFileProgress and OnProcessFileFailure cancel
// or skip items partway through a commit. This item list has an empty file, a folder entry,
// 3,145,728 bytes of text (3 << 20), 700,000 random bytes and Cyrillic names.
const Files kMixed = {
    {"empty.txt", ""},
    {"small.txt", "a few bytes"},
    {"docs/", ""},
    {"docs/text.txt", zipfixtures::MakeText(3 << 20, 3)},  // several blocks of every mode
    {"docs/random.bin", zipfixtures::MakeRandom(700000, 5)},
    {"Книги/Обложка.txt", "кириллица"},
};

// One row of the parameterized suite: mode goes to SetCompressionMode, and the password and
// algorithm are set together on the archiver.
struct Case {
    const char* name;
    int mode;
    TZACryptoAlgorithm encryption;
    const char* password;
};

// The test below runs once for each Case in the Values list.
class WriteNewArchive : public ::testing::TestWithParam<Case> {};

TEST_P(WriteNewArchive, ToolsAcceptItAndItReadsBackByteForByte) {
    const Case& c = GetParam();
    TempDir dir;
    const fs::path zip = dir / "new.zip";
    WriteNew(zip, dir / "src", kMixed, [&](TZipArchiver& a) {
        a.SetCompressionMode(c.mode);
        a.SetPassword(c.password);
        a.EncryptionMethod = c.encryption;
    });
    // *c.password is false only for an empty string, so Aes256 counts as AES, Traditional does not
    // (classic crypto), and AesWithoutPassword is checked like an unencrypted archive.
    const bool aes = c.encryption != TZACryptoAlgorithm::caPkzipClassic && *c.password;
    ExpectToolsAccept(zip, c.password, aes);
    // The whole name-to-contents map is compared, so a missing, extra or altered item fails the
    // case.
    EXPECT_EQ(ReadBack(zip, c.password), Expected(kMixed));
}

// The name lambda turns each case into a test name such as
// Cases/WriteNewArchive.ToolsAcceptItAndItReadsBackByteForByte/Aes256, so each name must be
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteNewArchive,
    ::testing::Values(Case{"Stored", 0, TZACryptoAlgorithm::caPkzipClassic, ""},
                      Case{"Fastest", 1, TZACryptoAlgorithm::caPkzipClassic, ""},
                      Case{"Normal", 6, TZACryptoAlgorithm::caPkzipClassic, ""},
                      Case{"Max", 9, TZACryptoAlgorithm::caPkzipClassic, ""},
                      Case{"Traditional", 6, TZACryptoAlgorithm::caPkzipClassic, "secret"},
                      Case{"TraditionalStored", 0, TZACryptoAlgorithm::caPkzipClassic, "secret"},
                      Case{"Aes128", 6, TZACryptoAlgorithm::caAES_128, "secret"},
                      Case{"Aes192Stored", 0, TZACryptoAlgorithm::caAES_192, "secret"},
                      Case{"Aes256", 1, TZACryptoAlgorithm::caAES_256, "secret"},
                      Case{"AesWithoutPassword", 6, TZACryptoAlgorithm::caAES_256, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The local header of each item of an archive our reader opened, and the item.
struct Stored {
    // The item as our reader parsed it from the central directory.
    TDirItem item;
    // The fixed part of the local header found at that item's offset in the file.
    LocalHeader local;
    // The extra fields that follow the local header's name.
    std::vector<ExtraField> localExtra;
};

// Loads the whole file so that local headers can be read at absolute offsets, independently of the
// reader's own handling of them.
std::vector<Stored> StoredItems(const fs::path& zip) {
    const ziptest::Bytes bytes = ziptest::LoadBytes(zip);
    TZipArchiver a;
    a.FileName = WinName(zip);
    a.OpenArchive();
    std::vector<Stored> v;
    const TZADirArray& items = a.DirManager()->Items;
    for (int i = 0; i < items.Count(); ++i) {
        const TDirItem& item = *items.ItemPtr(i);
        // When the central header's raw offset holds the escape value kEscape32, the real offset
        // comes from the reader's resolved LocalHeaderOffset, which the Zip64 tests rely on.
        const uint64_t at = item.Header.localHeaderOffset == kEscape32 ? item.LocalHeaderOffset : item.Header.localHeaderOffset;
        // The parse result is dereferenced without a check, so an offset that does not point at a
        // local header fails here.
        Stored s{item, *LocalHeader::Parse(std::span(bytes).subspan(at)), {}};
        // The extra area starts after the fixed header and the name, and it spans extraLength
        // bytes.
        s.localExtra = ParseExtraFields(std::span(bytes).subspan(at + LocalHeader::kSize + s.local.nameLength, s.local.extraLength));
        v.push_back(std::move(s));
    }
    return v;
}

// Returns the first field with the id, or nullptr when there is none; a duplicate id is never seen
// past the first.
const ExtraField* FieldOf(const std::vector<ExtraField>& fields, uint16_t id) {
    for (const auto& f : fields)
        if (f.id == id) return &f;
    return nullptr;
}

// Every item is encrypted with AES-128, so only folder entries are left without the AES field.
TEST(WriteNewArchive, LocalHeadersDeclareTheirExtraFieldsFoldersIncluded) {
    TempDir dir;
    const fs::path zip = dir / "a.zip";
    WriteNew(zip, dir / "src", kMixed, [](TZipArchiver& a) {
        a.SetPassword("secret");
        a.EncryptionMethod = TZACryptoAlgorithm::caAES_128;
    });
    for (const Stored& s : StoredItems(zip)) {
        SCOPED_TRACE(platform::Utf16ToUtf8(s.item.Name));
        // n counts UTF-16 units: small.txt gives n = 9, so 2*9 + 12 + 11 = 41 bytes; the folder
        // docs/ gives n = 5, so 22 bytes.
        const size_t n = s.item.Name.size();
        const bool folder = s.item.Name.back() == u'/';
        // The Unicode name field (2n + 12 bytes), and for an encrypted file the AES field (11).
        EXPECT_EQ(s.local.extraLength, 2 * n + 12 + (folder ? 0 : 11));
        ASSERT_NE(FieldOf(s.localExtra, kUnicodeNameExtraId), nullptr);
        EXPECT_EQ(FieldOf(s.localExtra, kAesExtraId) != nullptr, !folder);
        // Encrypted items carry the AES method id in the local header, not their real compression
        // method.
        EXPECT_EQ(s.local.method, folder ? kMethodStored : kMethodAes);
        // The flags are compared whole, so any extra bit, such as a data-descriptor bit, fails the
        // test.
        EXPECT_EQ(s.local.flags, folder ? kFlagDirectoryEntry : kFlagEncrypted);
        // The local header must repeat the central directory's raw CRC and compressed size.
        EXPECT_EQ(s.local.crc32, s.item.Header.crc32);
        EXPECT_EQ(s.local.compressedSize, s.item.Header.compressedSize);
    }
}

// With zmAlways, Zip64 records go on every item, whatever its size.
TEST(WriteNewArchive, Zip64CanBeForcedOnEveryItem) {
    TempDir dir;
    const fs::path zip = dir / "a.zip";
    WriteNew(zip, dir / "src", kMixed, [](TZipArchiver& a) {
        a.Zip64Mode = TZip64Mode::zmAlways;
        a.SetCompressionMode(6);
    });
    for (const Stored& s : StoredItems(zip)) {
        SCOPED_TRACE(platform::Utf16ToUtf8(s.item.Name));
        EXPECT_EQ(s.item.Header.versionNeeded, kVersionZip64);
        // The offset is escaped even for the first item, whose real offset fits in 32 bits.
        EXPECT_EQ(s.item.Header.localHeaderOffset, kEscape32);
        // Folder entries are checked only for their central header, not for local Zip64 fields.
        if (s.item.Name.back() == u'/') continue;
        EXPECT_EQ(s.local.versionNeeded, kVersionZip64);
        EXPECT_EQ(s.local.compressedSize, kEscape32);
        EXPECT_EQ(s.local.uncompressedSize, kEscape32);
        const ExtraField* z = FieldOf(s.localExtra, kZip64ExtraId);
        ASSERT_NE(z, nullptr);
        // Two 8-byte values, uncompressed size first and compressed size second, because both
        // local size fields are escaped.
        ASSERT_EQ(z->data.size(), 16u);
        ByteReader r(z->data);
        EXPECT_EQ(r.U64At(0), s.item.UncompressedSize);
        EXPECT_EQ(r.U64At(8), s.item.CompressedSize);
    }
    ExpectToolsAccept(zip);
    EXPECT_EQ(ReadBack(zip), Expected(kMixed));
}

TEST(WriteNewArchive, AStubGoesInFrontAndEveryOffsetCountsIt) {
    TempDir dir;
    // 1000 random bytes (seed 11) serve as the self-extractor stub.
    const std::string stub = zipfixtures::MakeRandom(1000, 11);
    testsupport::WriteFile(dir / "stub.bin", stub);
    const fs::path zip = dir / "a.zip";
    WriteNew(zip, dir / "src", kMixed, [&](TZipArchiver& a) { a.SFXStub = WinName(dir / "stub.bin"); });
    const std::string bytes = testsupport::ReadFile(zip);
    // The stub is copied verbatim as the first 1000 bytes.
    EXPECT_EQ(bytes.substr(0, 1000), stub);
    // The first local header signature follows the stub directly.
    EXPECT_EQ(bytes.substr(1000, 4), std::string("PK\x03\x04", 4));
    {
        TZipArchiver a;
        a.FileName = WinName(zip);
        a.OpenArchive();
        // The reader reports where the archive data begins, which equals the stub's length.
        EXPECT_EQ(a.DirManager()->DataStart, 1000);
    }
    ExpectToolsAccept(zip);
    EXPECT_EQ(ReadBack(zip), Expected(kMixed));

    // An archive that gets no items is the stub and an empty directory.
    const fs::path empty = dir / "empty.zip";
    {
        TZipArchiver a;
        a.FileName = WinName(empty);
        a.SFXStub = WinName(dir / "stub.bin");
        a.OpenArchive();
        a.CloseArchive();
    }
    // 1022 = 1000 stub bytes + the 22-byte end record of an empty directory, with no local or
    // central headers.
    EXPECT_EQ(fs::file_size(empty), 1022u);
    EXPECT_EQ(ReadBack(empty), (std::map<std::string, std::string>{}));
}

// With Split's 64 KiB stored volumes, one.bin (150,000 bytes) spans several volumes, and
// sub/three.bin (90,000 bytes) spans at least two.
const Files kVolumes = {
    {"one.bin", zipfixtures::MakeRandom(150000, 1)},
    {"two.txt", "two"},
    {"sub/", ""},
    {"sub/three.bin", zipfixtures::MakeRandom(90000, 3)},
};

// Mode 0 stores the data, so item sizes equal source sizes: about 240,000 bytes over 65,536-byte
// volumes gives the four files the tests expect.
void Split(TZipArchiver& a) {
    a.SetSpanningMode(TZASpanningMode::smSplitting);
    a.SpanningOptions.VolumeSize = TZAVolumeSize::vsCustom;
    a.SpanningOptions.SetCustomVolumeSize(65536);
    a.SetCompressionMode(0);
}

// The regular files right in a folder, sorted.
std::vector<std::string> FileNames(const fs::path& folder) {
    // Only regular files directly in the folder are listed, so the src subfolder is left out, and
    // sorting makes the comparison independent of the order the directory returns them in.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteNewArchive, SplitVolumesKeepTheirSizeAndTakeTheCaseOfTheArchivesExtension) {
    // The archive's name and the sorted list of files expected beside it; the last volume keeps
    // the .zip or .ZIP extension.
    struct Case {
        const char* archive;
        std::vector<std::string> volumes;
    };
    for (const Case& c : {Case{"SPLIT.ZIP", {"SPLIT.Z01", "SPLIT.Z02", "SPLIT.Z03", "SPLIT.ZIP"}},
                          Case{"split.zip", {"split.z01", "split.z02", "split.z03", "split.zip"}}}) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        const fs::path zip = dir / c.archive;
        WriteNew(zip, dir / "src", kVolumes, Split);
        // Every file in the folder, each volume included, must stay within the custom volume size.
        for (const auto& name : FileNames(dir.path())) EXPECT_LE(fs::file_size(dir / name), 65536u) << name;
        EXPECT_EQ(FileNames(dir.path()), c.volumes);
        EXPECT_EQ(ReadBack(zip), Expected(kVolumes));
        if (testsupport::HaveToolForCheck("7z")) {
            // 7z runs in the archive's folder so that it finds the sibling volumes.
            EXPECT_EQ(testsupport::RunTool({"7z", "t", zip.string()}, dir.path()), 0);
        }
    }
}

TEST(WriteNewArchive, OtherToolsFindTheVolumesOfASplitArchiveOnACaseSensitiveDisk) {
    // Unlike the other checks, this test is skipped when the tools are missing, because it needs
    // both tools to run at all.
    if (!HaveTool("zip") || !HaveTool("7zz")) GTEST_SKIP() << "zip and 7zz are needed";
    // Info-ZIP's join miscopies an item that runs over more than two volumes (its own sets'
    // too): each of these touches two at most.
    Files files = {{"two.txt", "two"}};
    // Five 40,000-byte random items plus two.txt make about 200 KB, so the set reaches split.z03,
    // and no item is larger than one 65,536-byte volume.
    for (int i = 0; i < 5; ++i) files.push_back({"f" + std::to_string(i) + ".bin", zipfixtures::MakeRandom(40000, i)});
    TempDir dir;
    const fs::path zip = dir / "split.zip";
    WriteNew(zip, dir / "src", files, Split);
    ASSERT_TRUE(fs::exists(dir / "split.z03"));
    // 7zz tests the split set as written, reading the sibling volumes from the working folder.
    EXPECT_EQ(testsupport::RunTool({"7zz", "t", zip.string()}, dir.path()), 0);
    // Info-ZIP joins the volumes into one archive, which is whole.
    ASSERT_EQ(testsupport::RunTool({"zip", "-q", "-s", "0", zip.string(), "--out", "joined.zip"}, dir.path()), 0);
    // joined.zip is relative to the working folder dir, where zip wrote it.
    EXPECT_EQ(testsupport::RunTool({"7zz", "t", "joined.zip"}, dir.path()), 0);
    EXPECT_EQ(ReadBack(dir / "joined.zip"), Expected(files));
}

TEST(WriteNewArchive, ASplitArchiveWithAStubReopensByEitherName) {
    // Written as x.zip with a stub, the set starts with the self-extractor x.exe and ends with
    // x.zip; opened by either name, every item is found on its volume.
    for (const char* opened : {"x.zip", "X.ZIP", "x.exe"}) {
        // X.ZIP matches the last volume only when case is ignored.
        SCOPED_TRACE(opened);
        TempDir dir;
        testsupport::WriteFile(dir / "stub.bin", zipfixtures::MakeRandom(1000, 11));
        WriteNew(dir / "x.zip", dir / "src", kVolumes, [&](TZipArchiver& a) {
            Split(a);
            a.SFXStub = WinName(dir / "stub.bin");
        });
        // The stub takes the first volume's place as x.exe, so there is no x.z01; stub.bin is
        // listed because it sits in the same folder.
        EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"stub.bin", "x.exe", "x.z02", "x.z03", "x.zip"}));
        EXPECT_EQ(ReadBack(dir / opened), Expected(kVolumes));
    }
}

// Volumes written before a cancel must not survive it.
TEST(WriteNewArchive, ACancelledSplitArchiveLosesTheVolumesItWentOnTo) {
    TempDir dir;
    MakeFiles(dir / "src", kVolumes);
    TZipArchiver a;
    a.FileName = WinName(dir / "x.zip");
    a.BaseDir = WinName(dir / "src");
    Split(a);
    a.OpenArchive();
    ArchiveChanges::Begin(a);
    // Every entry is added, the sub/ folder included, in list order, so one.bin has already filled
    // more than one volume when the cancel comes.
    for (const auto& [rel, data] : kVolumes) ArchiveChanges::Add(a, WinName(dir / "src" / rel));
    // The handler is set after the adds but before Commit, so it sees only the commit's progress.
    a.OnFileProgress = [](TZABaseArchiver&, const std::u16string& name, double, TZAProcessOperation,
                          TZAProgressPhase phase, bool& cancel) {
        // The progress name uses a backslash separator; cancel is assigned on every call, so every
        // other item and phase leaves it false.
        cancel = name == u"sub\\three.bin" && phase == TZAProgressPhase::ppStart;
    };
    ArchiveChanges::Commit(a);
    EXPECT_TRUE(a.Cancelled);
    a.CloseArchive();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    // Only the archive's own name remains, with no numbered volumes and no stub file.
    EXPECT_EQ(names, std::vector<std::string>{"x.zip"});
    // The surviving x.zip reads back as an archive with no items.
    EXPECT_EQ(ReadBack(dir / "x.zip"), (std::map<std::string, std::string>{}));
}

// A split archive that never gets an item must not create a numbered volume.
TEST(WriteNewArchive, AnEmptySplitArchiveIsOneFileUnderItsName) {
    TempDir dir;
    {
        TZipArchiver a;
        a.FileName = WinName(dir / "x.zip");
        Split(a);
        a.OpenArchive();
        a.CloseArchive();
    }
    EXPECT_TRUE(fs::exists(dir / "x.zip"));
    EXPECT_FALSE(fs::exists(dir / "x.z01"));
    EXPECT_EQ(ReadBack(dir / "x.zip"), (std::map<std::string, std::string>{}));
}

TEST(WriteNewArchive, AStubThatDoesNotGoOntoTheFirstVolumeLeavesNoFileBehind) {
    // 70,000 bytes does not fit one 65,536-byte volume.
    const std::string stub(70000, 'S');
    struct Refusal {
        const char* name;
        bool split;          // 64 KiB volumes, which the stub does not fit
        rlim_t fileLimit;    // writes past it fail, so the stub is cut short on the volume
        const char* before;  // a file of the first volume's name already there, or nullptr
        int32_t code;        // EZAException code, or -1 for a write error
    };
    // No file-size limit, for the two split cases.
    const rlim_t none = RLIM_INFINITY;
    // Split cases fail on size before writing, and plain cases fail on the 1000-byte write limit,
    // each with and without a file of the first volume's name already there.
    for (const Refusal& r : {Refusal{"too large for the first volume", true, none, nullptr, ZAError::SfxStubTooLarge},
                             Refusal{"too large, over a file of that name", true, none, "keep me", ZAError::SfxStubTooLarge},
                             Refusal{"cut short on a plain archive", false, 1000, nullptr, -1},
                             Refusal{"cut short over a file of that name", false, 1000, "keep me", -1}}) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        testsupport::WriteFile(dir / "stub.bin", stub);
        // With a stub the first volume of a split archive is the self-extractor, x.exe.
        const fs::path first = dir / (r.split ? "x.exe" : "x.zip");
        if (r.before) testsupport::WriteFile(first, r.before);
        // A snapshot of the folder before the attempt, to compare with afterwards.
        const auto files = FolderFiles(dir.path());
        TZipArchiver a;
        a.FileName = WinName(dir / "x.zip");
        if (r.split) Split(a);
        a.SFXStub = WinName(dir / "stub.bin");
        try {
            // The limit lasts only inside the try block, so the checks after it can read and list
            // files freely.
            FileSizeLimit limit(r.fileLimit);
            // An explicit create, so that a file of the archive's name is written over.
            a.OpenArchive(TZABaseArchiver::kModeCreate);
            // Reached only if the open did not throw.
            ADD_FAILURE() << "the stub was taken";
        } catch (const EZAException& e) {
            // A refused stub must report its library code, and the two size cases expect
            // SfxStubTooLarge.
            EXPECT_EQ(e.NativeError(), r.code) << e.what();
        } catch (const std::exception& e) {
            // Any other exception passes only for the cases that expect a plain write error.
            EXPECT_EQ(r.code, -1) << e.what();
        }
        // A failed open must leave the archiver closed.
        EXPECT_FALSE(a.IsOpen());
        // A plain create truncates an existing file, so only the file count is compared; in every
        // other case the folder must be exactly as before, and a split refusal leaves an existing
        // x.exe untouched.
        if (r.before && !r.split) {
            // Emptied by the create, as any new archive over it; but not taken away.
            EXPECT_TRUE(fs::exists(first));
            // Same number of files as before: the existing x.zip was emptied, not removed, and the
            // partial archive was not left beside it.
            EXPECT_EQ(FolderFiles(dir.path()).size(), files.size());
        } else {
            EXPECT_EQ(FolderFiles(dir.path()), files);
        }
    }
}

TEST(WriteNewArchive, AnItemOf4GiBGetsZip64AndIsRefusedWithoutIt) {
    TempDir dir;
    // Sparse: four gigabytes and a little of zeros that take no room on the disk.
    const fs::path big = dir / "src/big.bin";
    // The src folder is created before the empty file is opened in it.
    fs::create_directories(big.parent_path());
    // 4 GiB + 1000 = 4,294,968,296 bytes, past any 32-bit size field.
    const uint64_t size = 0x100000000ULL + 1000;
    {
        std::ofstream f(big, std::ios::binary);
    }
    // resize_file extends the empty file with zeros.
    fs::resize_file(big, size);
    testsupport::WriteFile(dir / "src/small.txt", "small");

    {
        // Zip64Mode is left at its default, which the test expects to refuse the big item.
        SCOPED_TRACE("Zip64 off");
        TZipArchiver a;
        a.FileName = WinName(dir / "off.zip");
        a.BaseDir = WinName(dir / "src");
        a.OpenArchive();
        std::vector<int32_t> codes;
        // Records each failure code and answers with ignore, so the commit goes on to small.txt.
        a.OnProcessFileFailure = [&](TZABaseArchiver&, const std::u16string&, TZAProcessOperation, int32_t code, int32_t,
                                     const std::u16string&, TZAAction& action) {
            codes.push_back(code);
            action = TZAAction::fxaIgnore;
        };
        ArchiveChanges::Begin(a);
        ArchiveChanges::Add(a, WinName(big));
        ArchiveChanges::Add(a, WinName(dir / "src/small.txt"));
        ArchiveChanges::Commit(a);
        a.CloseArchive();
        // Exactly one failure, for the big item; small.txt is written normally.
        EXPECT_EQ(codes, std::vector<int32_t>{ZAError::CompressZip64NotEnabled});
        EXPECT_EQ(ReadBack(dir / "off.zip"), (std::map<std::string, std::string>{{"small.txt", "small"}}));
    }

    const fs::path zip = dir / "big.zip";
    {
        TZipArchiver a;
        a.FileName = WinName(zip);
        a.BaseDir = WinName(dir / "src");
        a.Zip64Mode = TZip64Mode::zmAuto;
        a.OpenArchive();
        ArchiveChanges::Begin(a);
        ArchiveChanges::Add(a, WinName(big));
        ArchiveChanges::Add(a, WinName(dir / "src/small.txt"));
        ArchiveChanges::Commit(a);
        // LastError is printed only when some item failed.
        EXPECT_EQ(a.FailedCount, 0) << a.LastError;
        a.CloseArchive();
    }
    const auto stored = StoredItems(zip);
    ASSERT_EQ(stored.size(), 2u);
    // The central header's raw size is escaped, and the real size comes from the Zip64 field.
    EXPECT_EQ(stored[0].item.Header.uncompressedSize, kEscape32);
    EXPECT_EQ(stored[0].item.UncompressedSize, size);
    EXPECT_EQ(stored[0].item.Header.versionNeeded, kVersionZip64);
    EXPECT_EQ(stored[0].local.uncompressedSize, kEscape32);
    EXPECT_NE(FieldOf(stored[0].localExtra, kZip64ExtraId), nullptr);
    // small.txt keeps the ordinary version, so zmAuto upgrades only the item that needs it.
    EXPECT_EQ(stored[1].item.Header.versionNeeded, kVersionOemNames);
    if (testsupport::HaveToolForCheck("unzip")) {
        EXPECT_EQ(testsupport::RunTool({"unzip", "-tqq", zip.string()}, dir.path()), 0);
    }
    if (testsupport::HaveToolForCheck("7z")) {
        EXPECT_EQ(testsupport::RunTool({"7z", "t", zip.string()}, dir.path()), 0);
    }
    TZipArchiver a;
    a.FileName = WinName(zip);
    a.OpenArchive();
    // Our own reader tests every item of the 4 GiB archive, including the large one.
    a.TestFiles(u"*.*", kSearchEveryItem, u"");
    EXPECT_TRUE(a.BatchSucceeded()) << a.LastError;
}

}  // namespace

// Declared outside the anonymous namespace, but it uses the helpers above from the same file.
TEST(WriteNewArchive, InAutoModeAnItemThatMayOutgrow32BitsGetsItsLocalZip64Slot) {
    // The local header is written before the data, so its Zip64 slot is decided by the source's
    // size with room for what deflate may add. Each item is looked at in the archive (in memory)
    // as soon as its first block is written, and the commit cancelled there.
    struct Case {
        const char* name;
        uint64_t size;
        TZip64Mode mode;
        bool slot;
    };
    // 0xFFFFFFFF - 1000 = 4,294,966,295 bytes sits inside the deflate margin, so it gets the slot;
    // 4,286,578,688 bytes (8 MiB under 4 GiB) does not.
    const Case cases[] = {
        {"just under 4 GiB", 0xFFFFFFFFULL - 1000, TZip64Mode::zmAuto, true},
        {"8 MiB under 4 GiB, clear of the margin", 0x100000000ULL - (8 << 20), TZip64Mode::zmAuto, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path big = dir / "src/big.bin";
        testsupport::WriteFile(big, "");
        // The test file is filled with zeros, not random data.
        fs::resize_file(big, c.size);  // sparse: zeros that take no room
        TZipArchiver a;
        a.FileName = WinName(dir / "mem.zip");
        a.BaseDir = WinName(dir / "src");
        a.Zip64Mode = c.mode;
        // In memory, the archive stream is a TMemoryStream, which lets the callback read the bytes
        // already written.
        a.SetInMemory(true);
        a.OpenArchive();
        ArchiveChanges::Begin(a);
        // Add returns a negative value on failure; the test stops then, because there would be no
        // header to check.
        ASSERT_GE(ArchiveChanges::Add(a, WinName(big)), 0);
        std::optional<LocalHeader> local;
        std::vector<ExtraField> extra;
        a.OnFileProgress = [&](TZABaseArchiver& self, const std::u16string&, double, TZAProcessOperation,
                               TZAProgressPhase phase, bool& cancel) {
            // Reacts only in the ppProcess phase, after the first block, when the local header is
            // already written at offset 0 because there is no stub.
            if (phase != TZAProgressPhase::ppProcess) return;
            // The cast depends on SetInMemory(true) above.
            const auto& bytes = static_cast<TMemoryStream*>(self.ArchiveStream())->Bytes();
            // If the bytes do not parse, local stays empty and the assertion after the commit
            // fails.
            local = LocalHeader::Parse(bytes);
            if (local)
                extra = ParseExtraFields(std::span(bytes).subspan(LocalHeader::kSize + local->nameLength, local->extraLength));
            // Cancelling at the first block keeps the test from compressing gigabytes of zeros.
            cancel = true;
        };
        ArchiveChanges::Commit(a);
        EXPECT_TRUE(a.Cancelled);
        ASSERT_TRUE(local.has_value());
        // The escaped size, the Zip64 field and the Zip64 version must all agree with the expected
        // slot.
        EXPECT_EQ(local->uncompressedSize == kEscape32, c.slot);
        EXPECT_EQ(FieldOf(extra, kZip64ExtraId) != nullptr, c.slot);
        EXPECT_EQ(local->versionNeeded == kVersionZip64, c.slot);
    }
}

TEST(WriteNewArchive, ExactlyAsManyItemsAsTheEndRecordCanCountGetTheZip64Records) {
    // 65,534 items of another writer and one of ours: the directory the commit writes counts
    // 65,535, one more than the end record can say.
    TempDir dir;
    const fs::path zip = dir / "many.zip";
    std::vector<ziptest::GenEntry> many(65534);
    // Names f0 through f65533, each holding the single byte x.
    for (size_t i = 0; i < many.size(); ++i) many[i] = {.name = "f" + std::to_string(i), .data = "x"};
    ziptest::WriteBytes(zip, ziptest::BuildZip(many));
    testsupport::WriteFile(dir / "new/last.txt", "last");
    {
        TZipArchiver a;
        a.FileName = WinName(zip);
        a.BaseDir = WinName(dir / "new");
        a.OpenArchive();
        ArchiveChanges::Begin(a);
        ASSERT_GE(ArchiveChanges::Add(a, WinName(dir / "new/last.txt")), 0);
        ArchiveChanges::Commit(a);
        EXPECT_TRUE(a.BatchSucceeded()) << a.LastError;
        a.CloseArchive();
    }
    const ziptest::Bytes b = ziptest::LoadBytes(zip);
    ByteReader r(b);
    // Assumes the archive has no comment, so the end record is the last kSize bytes.
    const size_t end = b.size() - EndRecord::kSize;
    ASSERT_EQ(r.U32At(end), kEndRecordSignature);
    // Both entry counts hold 0xFFFF, which sends readers to the Zip64 end record.
    EXPECT_EQ(r.U16At(end + 8), 0xFFFF);
    EXPECT_EQ(r.U16At(end + 10), 0xFFFF);
    // The 20-byte Zip64 locator sits just before the end record.
    const size_t locator = end - 20;
    ASSERT_EQ(r.U32At(locator), kZip64LocatorSignature);
    EXPECT_EQ(r.U32At(locator + 4), 0u);   // the disk of the Zip64 end record
    EXPECT_EQ(r.U32At(locator + 16), 1u);  // disks in all
    // The locator gives the absolute offset of the Zip64 end record.
    const uint64_t zip64End = r.U64At(locator + 8);
    // A Zip64 end record with no extensible data is 56 bytes, placed directly before the locator.
    ASSERT_EQ(zip64End, locator - 56);
    ASSERT_EQ(r.U32At(zip64End), kZip64EndRecordSignature);
    // The record's size field leaves out its own 12 leading bytes: 56 - 12 = 44.
    EXPECT_EQ(r.U64At(zip64End + 4), 44u);
    // The entries on this disk and the total both hold the real count: 65,534 + 1.
    EXPECT_EQ(r.U64At(zip64End + 24), 65535u);
    EXPECT_EQ(r.U64At(zip64End + 32), 65535u);
    const uint64_t start = r.U64At(zip64End + 48);
    EXPECT_EQ(r.U32At(start), kCentralHeaderSignature);
    // The directory's start plus its size must land exactly where the Zip64 end record begins.
    EXPECT_EQ(start + r.U64At(zip64End + 40), zip64End);
    if (testsupport::HaveToolForCheck("unzip")) {
        EXPECT_EQ(testsupport::RunTool({"unzip", "-tqq", zip.string()}, dir.path()), 0);
    }
    TZipArchiver a;
    a.FileName = WinName(zip);
    a.OpenArchive();
    // Read from the records, without falling back to a directory recovery.
    EXPECT_FALSE(a.DirectoryRecovered());
    EXPECT_EQ(a.DirManager()->Items.Count(), 65535);
    // The added item comes last, after all 65,534 items that were there before.
    EXPECT_EQ(a.DirManager()->Items.ItemPtr(65534)->Name, u"last.txt");
}
