// Guards extraction through the archiver's five steps (file name, open, base folder, extract
// "*.*", close): archives made by other tools come out byte for byte; hostile names, damaged
// data and overlapping entries are refused without a byte written outside the base folder or a
// file lost; the batch tells its caller about every item that failed; and a write the system
// refuses is a full disk only when the system says so.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ArchiveFixtures.h"
#include "FailingWrites.h"
#include "FiveSteps.h"
#include "TempDir.h"
#include "archive/ArchiveChanges.h"
#include "platform/Unicode.h"
#include "ziplib/EZAException.h"
#include "ziplib/TMemoryStream.h"
#include "ziplib/TZipArchiver.h"

using namespace ziplib;
using namespace ziptest;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The paths whose presence or content differ between two trees.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    // Two passes over sorted maps: the first collects every path of a that b lacks or holds with
    // other content, the second every path only b has; e.g. a={x:1,y:2}, b={y:3,z:4} gives
    // {x,y,z}. The result is empty exactly when the trees match, so a failed comparison prints
    // just the offending paths.
    std::vector<std::string> d;
    for (const auto& [k, v] : a)
        if (auto it = b.find(k); it == b.end() || it->second != v) d.push_back(k);
    for (const auto& [k, v] : b)
        if (!a.count(k)) d.push_back(k);
    return d;
}

// Builds the whole archive in memory and writes it out; layout is handed through to BuildZip so a
// caller can locate headers and corrupt chosen bytes afterwards.
void WriteArchive(const fs::path& p, const std::vector<GenEntry>& entries, const GenOptions& o = {},
                  GenLayout* layout = nullptr) {
    WriteBytes(p, BuildZip(entries, o, layout));
}

// Offset of central header i in an archive BuildZip made without comments or extra fields.
std::size_t CentralHeaderAt(const std::vector<GenEntry>& entries, const GenLayout& l, std::size_t i) {
    // Each central header is 46 fixed bytes plus its name, with nothing after, so offsets add up:
    // for names "a" and "b", header 1 sits at directoryAt + 47.
    std::size_t at = l.directoryAt;
    for (std::size_t k = 0; k < i; ++k) at += 46 + entries[k].name.size();
    return at;
}

// A source tree covering a name without a dot, a large file, CRLF text, an empty file, a Cyrillic
// path, a large binary and an empty folder; each test packs it with outside tools and compares
// what comes back.
class ToolArchives : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping from SetUp also skips the test body, so machines without either tool report a
        // skip, not a failure.
        if (!HaveTool("zip") || !HaveTool("7z")) GTEST_SKIP() << "zip and 7z are needed";
        src = dir / "src";
        WriteFile(src / "readme", "no dot in this name\n");
        WriteFile(src / "docs/a.txt", std::string(300000, 'a') + "end");
        WriteFile(src / "docs/sub/b.txt", "b\r\nb\r\n");
        WriteFile(src / "docs/empty.txt", "");
        WriteFile(src / "Рассказы/Пикник.txt", "\xcf\xe8\xea\xed\xe8\xea");  // 1251 bytes inside
        std::string noise(2'500'000, '\0');
        // Every byte is derived from its index alone, so the content is the same on every run and
        // on every tool.
        for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        WriteFile(src / "bin/noise.bin", noise);
        // An empty folder must come back as a folder; Tree reports folders as "<dir>".
        fs::create_directories(src / "empty folder");
    }
    TempDir dir;
    fs::path src;
};

}  // namespace

TEST_F(ToolArchives, FiveStepsUnpackExactlyWhatTheToolsPacked) {
    // This system's zip stores names as they are on disk, UTF-8 without saying so, and such
    // names are read in the OEM code page; so only 7z, which flags them, gets the Cyrillic ones.
    const std::string latinOnly = " -x 'Рассказы/*'";
    // Each command runs inside src and writes ../a.zip, the archive Run then reads from dir.
    const struct {
        const char* name;
        std::string command;
        bool cyrillic;
    } makers[] = {
        {"zip", "zip -q -r -X ../a.zip ." + latinOnly, false},
        {"zip stored", "zip -q -r -0 -X ../a.zip ." + latinOnly, false},
        {"zip forced Zip64", "zip -q -r -fz -X ../a.zip ." + latinOnly, false},
        {"zip streamed", "zip -q -r -X - ." + latinOnly + " > ../a.zip", false},
        {"7z", "7z a -tzip -bd ../a.zip . >/dev/null", true},
    };
    for (const auto& m : makers) {
        SCOPED_TRACE(m.name);
        // Each maker starts without an archive; zip would otherwise add to the one the previous
        // maker left.
        fs::remove(dir / "a.zip");
        testsupport::ExpectShell(src, m.command);
        // A separate output folder per maker keeps one maker's files from satisfying the next
        // comparison.
        const fs::path out = dir / "out" / m.name;
        Extractor x;
        x.Run(dir / "a.zip", out);
        EXPECT_TRUE(x.failures.empty());
        EXPECT_TRUE(x.zip.BatchSucceeded());
        auto expected = Tree(src);
        // The makers that excluded the Cyrillic folder are compared against a tree without it, so
        // a missing folder there is not a difference.
        if (!m.cyrillic) std::erase_if(expected, [](const auto& e) { return e.first.starts_with("Рассказы"); });
        EXPECT_EQ(Differences(Tree(out), expected), std::vector<std::string>{});
    }
}

TEST_F(ToolArchives, TestFilesChecksWithoutWritingAndFindsADamagedItem) {
    testsupport::ExpectShell(src, "zip -q -r -X ../a.zip .");
    Extractor x;
    // The five steps are spelled out by hand here, with TestFiles in place of ExtractFiles.
    x.zip.FileName = WinName(dir / "a.zip");
    x.zip.OpenArchive();
    // BaseDir names a folder that must never appear, which proves testing writes nothing.
    x.zip.BaseDir = WinName(dir / "never");
    x.zip.TestFiles(u"*.*", kSearchEveryItem, u"");
    EXPECT_TRUE(x.zip.BatchSucceeded());
    EXPECT_FALSE(fs::exists(dir / "never"));
    x.zip.CloseArchive();

    // One byte of the large deflated item changed: its data no longer checks out.
    Bytes b = LoadBytes(dir / "a.zip");
    const std::string needle = "docs/a.txt";
    // The first match is the local header's copy of the name, since local headers come before the
    // central directory.
    const auto at = std::search(b.begin(), b.end(), needle.begin(), needle.end()) - b.begin();
    // 200 bytes past the end of that name passes any extra field and lands inside the compressed
    // data of the 300003-byte item.
    b[static_cast<std::size_t>(at) + needle.size() + 200] ^= 0x55;
    WriteBytes(dir / "a.zip", b);
    // Reopened so the rewritten bytes are read; the failure list carries over from the clean run,
    // which added none, so exactly one is expected.
    x.zip.OpenArchive();
    x.zip.TestFiles(u"*.*", kSearchEveryItem, u"");
    x.zip.CloseArchive();
    ASSERT_EQ(x.failures.size(), 1u);
    // Names come back with backslash separators.
    EXPECT_EQ(x.failures[0].name, "docs\\a.txt");
    EXPECT_EQ(x.failures[0].code, ZAError::BadItemData);
    EXPECT_FALSE(x.zip.BatchSucceeded());
    EXPECT_NE(x.zip.LastError.find("Invalid size or check sum"), std::string::npos);
}

TEST_F(ToolArchives, PasswordsOfToolEncryptedArchives) {
    testsupport::ExpectShell(src, "zip -q -r -X -P 'secret 1' ../a.zip docs");
    struct Case {
        const char* name;
        std::string password;
        // Each answer is used once, in order; an empty list also skips.
        std::vector<std::optional<std::string>> asked;  // answers of the password event; nullopt skips
        bool extracted;
    } cases[] = {
        {"right password", "secret 1", {}, true},
        {"asked until right", "wrong", {"still wrong", "secret 1"}, true},
        {"skipped", "", {std::nullopt}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out" / c.name;
        Extractor x;
        // SetPassword gives the first try; the event is raised only when that password does not
        // fit.
        x.zip.SetPassword(c.password);
        auto answers = c.asked;
        int askedCount = 0;
        x.zip.OnPassword = [&](TZABaseArchiver&, const std::u16string& name, std::string& password, bool& skip) {
            // Only the docs folder was packed, so every item asked about lies under docs\.
            EXPECT_EQ(name.substr(0, 5), u"docs\\");
            ++askedCount;
            // A nullopt or an exhausted list both skip, so in the skipped case every later item is
            // skipped too.
            if (answers.empty() || !answers.front()) {
                skip = true;
                // One skip answers for this item only; the next item asks again.
                if (!answers.empty()) answers.erase(answers.begin());
                return;
            }
            password = *answers.front();
            answers.erase(answers.begin());
        };
        x.Run(dir / "a.zip", out);
        if (c.extracted) {
            EXPECT_TRUE(x.failures.empty());
            EXPECT_EQ(ReadFile(out / "docs/sub/b.txt"), "b\r\nb\r\n");
            // The count of asks is checked across all items: for "asked until right" two answers
            // were needed once, so the accepted password served every later item without asking
            // again.
            EXPECT_EQ(askedCount, static_cast<int>(c.asked.size()));
        } else {
            // With every item skipped, each is reported as failed and none is written.
            EXPECT_FALSE(x.failures.empty());
            EXPECT_FALSE(fs::exists(out / "docs/sub/b.txt"));
        }
    }
}

TEST(ExtractNames, HostileNamesAreRefusedAndNothingLeavesTheBase) {
    TempDir dir;
    // Seven names reach outside the base by parent steps, a root, a drive or a share; the last two
    // stay inside it.
    const std::vector<GenEntry> entries = {
        {.name = "../escaped.txt", .data = "x"},
        {.name = "a/../../escaped.txt", .data = "x"},
        {.name = "..\\escaped.txt", .data = "x"},
        {.name = "/tmp/absolute.txt", .data = "x"},
        {.name = "C:\\drive.txt", .data = "x"},
        {.name = "c:/drive.txt", .data = "x"},
        {.name = "\\\\server\\share\\unc.txt", .data = "x"},
        {.name = "ok/inner/../fine.txt", .data = "fine"},
        {.name = "name:with colon.txt", .data = "colon"},
    };
    WriteArchive(dir / "bad.zip", entries);
    Extractor x;
    x.Run(dir / "bad.zip", dir / "base");
    // Ignored failures let the batch go on; each refused name was reported by name.
    std::vector<std::string> refused;
    for (const auto& f : x.failures) {
        // Every refusal is reported as CannotCreateFile, and the list must match the archiver's
        // own FailedCount of seven.
        EXPECT_EQ(f.code, ZAError::CannotCreateFile) << f.name;
        refused.push_back(f.name);
    }
    EXPECT_EQ(refused.size(), 7u);
    EXPECT_EQ(x.zip.FailedCount, 7);
    EXPECT_FALSE(x.zip.BatchSucceeded());
    // "ok/inner/../fine.txt" resolves inside the base to ok/fine.txt, and a colon is an ordinary
    // character in a file name here.
    EXPECT_EQ(Tree(dir / "base"), (std::map<std::string, std::string>{
                                      {"ok", "<dir>"}, {"ok/fine.txt", "fine"}, {"name:with colon.txt", "colon"}}));
    // Both escapes are checked where they would have landed outside the base.
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

TEST(ExtractNames, ALinkInTheTreeIsNeverFollowed) {
    TempDir dir;
    fs::create_directories(dir / "base");
    fs::create_directories(dir / "outside");
    // base/docs leads to a folder outside the base, and base/link.txt to a file outside it.
    fs::create_directory_symlink(dir / "outside", dir / "base/docs");
    WriteFile(dir / "outside/target.txt", "outside");
    fs::create_symlink(dir / "outside/target.txt", dir / "base/link.txt");
    WriteArchive(dir / "a.zip", {{.name = "docs/x.txt", .data = "x"}, {.name = "link.txt", .data = "replaced"}});
    Extractor x;
    x.Run(dir / "a.zip", dir / "base");
    // Only docs/x.txt fails: writing it would pass through the folder link to outside.
    ASSERT_EQ(x.failures.size(), 1u);
    EXPECT_EQ(x.failures[0].name, "docs\\x.txt");
    EXPECT_FALSE(fs::exists(dir / "outside/x.txt"));
    // The link itself is replaced by the file; what it pointed at is untouched.
    EXPECT_FALSE(fs::is_symlink(dir / "base/link.txt"));
    EXPECT_EQ(ReadFile(dir / "base/link.txt"), "replaced");
    EXPECT_EQ(ReadFile(dir / "outside/target.txt"), "outside");
}

TEST(ExtractData, ADamagedItemCostsNoInstalledFile) {
    TempDir dir;
    std::vector<GenEntry> entries = {{.name = "program", .data = "new program"}, {.name = "data.txt", .data = "new data"}};
    GenLayout l;
    Bytes b = BuildZip(entries, {}, &l);
    // 30 fixed local header bytes plus the 7 bytes of "program" reach the first data byte of that
    // item.
    b[l.localAt[0] + 30 + 7] ^= 0xFF;  // inside the first item's data
    WriteBytes(dir / "a.zip", b);
    WriteFile(dir / "base/program", "old program");
    // The installed file is given owner execute, so the check below shows that a failed
    // replacement keeps its permissions as well as its content.
    fs::permissions(dir / "base/program", fs::perms::owner_all);
    for (const TZAAction answer : {TZAAction::fxaIgnore, TZAAction::fxaAbort}) {
        Extractor x;
        // The Extractor returns this action to the failure event.
        x.answer = answer;
        x.Run(dir / "a.zip", dir / "base");
        ASSERT_EQ(x.failures.size(), 1u);
        EXPECT_EQ(x.failures[0].code, ZAError::BadItemData);
        EXPECT_EQ(ReadFile(dir / "base/program"), "old program");
        EXPECT_EQ(fs::status(dir / "base/program").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_FALSE(x.zip.BatchSucceeded());
        // Abort ends the batch at the failed item; ignore goes on with the next.
        EXPECT_EQ(x.zip.Aborted, answer == TZAAction::fxaAbort);
        EXPECT_EQ(fs::exists(dir / "base/data.txt"), answer == TZAAction::fxaIgnore);
        // data.txt is removed so the second round starts from the same base as the first.
        fs::remove(dir / "base/data.txt");
    }
    // No temporary file is left beside the target.
    EXPECT_EQ(Tree(dir / "base").size(), 1u);
}

// An archive of one large item, and the file it would replace.
void PrepareInstalledFile(const fs::path& dir) {
    // At 256 KiB the item is larger than the 64 KiB file size limit set further on, so the write
    // fails partway.
    WriteArchive(dir / "a.zip", {{.name = "docs/big.doc", .data = std::string(256 * 1024, 'b')}});
    WriteFile(dir / "base/docs/big.doc", "old");
}

// What the extraction said and left, in a line.
std::string ExtractOverInstalledFile(const fs::path& dir, bool extractCorrupted) {
    Extractor x;
    x.zip.ExtractCorruptedFiles = extractCorrupted;
    int diskFull = 0;
    // The handler counts disk-full events and cancels at the first one.
    x.zip.OnDiskFull = [&](TZABaseArchiver&, int32_t, const std::u16string&, bool& cancel) {
        ++diskFull;
        cancel = true;
    };
    x.Run(dir / "a.zip", dir / "base");
    // Example: "disk full 1, cancelled; errno 0; left 2 old" means one event, a cancelled batch,
    // no system error kept, the docs folder plus big.doc in the base, and "old" still in big.doc.
    std::string out = "disk full " + std::to_string(diskFull) + (x.zip.Cancelled ? ", cancelled" : "");
    for (const Failure& f : x.failures) out += "; failed " + f.name + " " + std::to_string(f.code) + ": " + f.message;
    out += "; errno " + std::to_string(x.zip.LastSystemError);
    out += "; left " + std::to_string(Tree(dir / "base").size()) + " " + ReadFile(dir / "base/docs/big.doc");
    return out;
}

TEST(ExtractData, AFullDiskAsksAndAnotherWriteErrorNamesTheFileAndItsCause) {
    struct Case {
        const char* name;
        int err;
        bool extractCorrupted;
        std::string want;
    };
    const Case cases[] = {
        {"no space", ENOSPC, false, "disk full 1, cancelled; errno 0; left 2 old"},
        {"the quota", EDQUOT, false, "disk full 1, cancelled; errno 0; left 2 old"},
        {"an I/O error", EIO, false, "disk full 0; failed docs\\big.doc 19: ZipArchiver1: Cannot create file \"%s\". "
                                     "Input/output error - Native error: 00019; errno 5; left 2 old"},
        // Keeping what decoded of a damaged item does not keep what could not be written.
        {"an I/O error, damaged items kept", EIO, true, "disk full 0; failed docs\\big.doc 19: ZipArchiver1: Cannot create "
                                                      "file \"%s\". Input/output error - Native error: 00019; errno 5; left 2 old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PrepareInstalledFile(dir.path());
        const std::optional<std::string> got =
            testsupport::WithFailingWrites(c.err, [&] { return ExtractOverInstalledFile(dir.path(), c.extractCorrupted); });
        // WithFailingWrites returns nothing where it cannot make writes fail, and the test skips.
        if (!got) GTEST_SKIP() << "system calls cannot be filtered here";
        std::string want = c.want;
        if (const size_t at = want.find("%s"); at != std::string::npos)
            want.replace(at, 2, platform::Utf16ToUtf8(WinName(dir / "base/docs/big.doc")));
        EXPECT_EQ(*got, want);
    }
}

TEST(ExtractData, AFileSizeLimitIsNoFullDisk) {
    TempDir dir;
    PrepareInstalledFile(dir.path());
    struct rlimit old{};
    // The old limit is kept so it can be restored after the extraction.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
    struct rlimit small = old;
    // Only the soft limit is lowered, to 64 KiB, below the 256 KiB item, so the write fails with
    // EFBIG (errno 27), "File too large".
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and handler are restored before anything is checked, so a failed expectation cannot
    // leave the process limited.
    const std::string got = ExtractOverInstalledFile(dir.path(), false);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);
    // A file that is too large is reported as an ordinary write failure: no disk-full event, no
    // cancel.
    EXPECT_EQ(got, "disk full 0; failed docs\\big.doc 19: ZipArchiver1: Cannot create file \"" +
                       platform::Utf16ToUtf8(WinName(dir / "base/docs/big.doc")) +
                       "\". File too large - Native error: 00019; errno 27; left 2 old");
}

TEST(ExtractData, OverlappingEntriesAreRefused) {
    TempDir dir;
    const std::vector<GenEntry> entries = {{.name = "a", .data = std::string(1000, 'a')},
                                           {.name = "b", .data = std::string(1000, 'b')},
                                           {.name = "c", .data = "c"}};
    GenLayout l;
    Bytes b = BuildZip(entries, {}, &l);
    // b's directory entry quotes a's local header: both would unpack the same bytes.
    Put32(b, CentralHeaderAt(entries, l, 1) + 42, static_cast<std::uint32_t>(l.localAt[0]));
    WriteBytes(dir / "bomb.zip", b);
    Extractor x;
    x.Run(dir / "bomb.zip", dir / "base");
    // Both a and b are refused, not just the second one; only c is written.
    ASSERT_EQ(x.failures.size(), 2u);
    EXPECT_EQ(x.failures[0].code, ZAError::BadItemData);
    EXPECT_EQ(Tree(dir / "base"), (std::map<std::string, std::string>{{"c", "c"}}));
}

TEST(ExtractData, ACutArchiveSaysItsDirectoryWasRecovered) {
    TempDir dir;
    const std::vector<GenEntry> entries = {{.name = "a.txt", .data = std::string(5000, 'a')},
                                           {.name = "b.txt", .data = std::string(5000, 'b')}};
    GenLayout l;
    const Bytes whole = BuildZip(entries, {}, &l);
    const struct {
        const char* name;
        std::size_t size;
        bool recovered;
        std::vector<std::string> written;
    } cases[] = {
        {"whole", whole.size(), false, {"a.txt", "b.txt"}},
        {"cut in the directory", l.directoryAt + 10, true, {"a.txt", "b.txt"}},
        {"cut in the second item", l.localAt[1] + 100, true, {"a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.zip", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size)));
        const fs::path out = dir / "out" / c.name;
        Extractor x;
        x.zip.FileName = WinName(dir / "a.zip");
        x.zip.OpenArchive();
        // DirectoryRecovered is false only for the whole archive.
        EXPECT_EQ(x.zip.DirectoryRecovered(), c.recovered);
        x.zip.BaseDir = WinName(out);
        x.zip.ExtractFiles(u"*.*", kSearchEveryItem, u"");
        x.zip.CloseArchive();
        // What the local headers still hold comes out whole or not at all.
        std::vector<std::string> written;
        for (const auto& [name, bytes] : Tree(out)) {
            written.push_back(name);
            // Every file written must hold all 5000 bytes of its own letter, so a partial item
            // cannot pass.
            EXPECT_EQ(bytes, std::string(5000, name[0]));
        }
        EXPECT_EQ(written, c.written);
    }
}

TEST(ExtractRules, ExistingFilesByTheOverwriteRules) {
    TempDir dir;
    WriteArchive(dir / "a.zip",
                 {{.name = "f.txt", .data = "new", .modTime = kJuneNoonDosTime, .modDate = JuneNoonDosDate(2020)}});
    struct Case {
        const char* name;
        TZAOverwriteMode mode;
        int fileYear;
        bool readOnly;
        bool replaceReadOnly;
        bool replaced;
    } cases[] = {
        {"always, read-only replaced", TZAOverwriteMode::omAlways, 2020, true, true, true},
        {"read-only kept", TZAOverwriteMode::omAlways, 2020, true, false, false},
        {"never", TZAOverwriteMode::omNever, 2020, false, true, false},
        {"if newer, same time", TZAOverwriteMode::omIfNewer, 2020, false, true, false},
        {"if newer, older file", TZAOverwriteMode::omIfNewer, 2019, false, true, true},
        {"if older, newer file", TZAOverwriteMode::omIfOlder, 2021, false, true, true},
        {"if older, older file", TZAOverwriteMode::omIfOlder, 2019, false, true, false},
        // A DOS time from 2044 on has its top bit set; it is still a time, not an unknown one.
        {"if newer, file from 2050", TZAOverwriteMode::omIfNewer, 2050, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = dir / "base" / c.name;
        WriteFile(base / "f.txt", "old");
        ASSERT_TRUE(SetJuneNoonOfYear(base / "f.txt", c.fileYear));
        // Setting the permissions to exactly these bits removes owner write, making the file
        // read-only.
        if (c.readOnly) fs::permissions(base / "f.txt", fs::perms::owner_read | fs::perms::group_read);
        Extractor x;
        x.zip.Options.OverwriteMode = c.mode;
        x.zip.Options.ReplaceReadOnly = c.replaceReadOnly;
        x.Run(dir / "a.zip", base);
        EXPECT_TRUE(x.failures.empty());
        // For "if newer, file from 2050", the file is newer than the 2020 item, so it is kept.
        EXPECT_EQ(ReadFile(base / "f.txt"), c.replaced ? "new" : "old");
        // A skipped item counts as processed.
        EXPECT_EQ(x.zip.ProcessedCount, 1);
    }
}

TEST(ExtractRules, AnOverwriteQuestionCanSendTheFileElsewhere) {
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "f.txt", .data = "new"}, {.name = "g.txt", .data = "new g"}});
    WriteFile(dir / "base/f.txt", "old");
    WriteFile(dir / "base/g.txt", "old g");
    Extractor x;
    x.zip.Options.OverwriteMode = TZAOverwriteMode::omPrompt;
    std::vector<std::u16string> asked;
    x.zip.OnConfirmOverwrite = [&](TZABaseArchiver&, const std::u16string& source, std::u16string& dest, bool& confirm) {
        asked.push_back(source);
        // Only f.txt is confirmed, and sent elsewhere; g.txt is declined and keeps its old
        // content.
        confirm = source == u"f.txt";
        if (confirm) dest = WinName(dir / "elsewhere/f-copy.txt");
    };
    x.Run(dir / "a.zip", dir / "base");
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"f.txt", u"g.txt"}));
    EXPECT_EQ(ReadFile(dir / "base/f.txt"), "old");
    // The elsewhere folder did not exist before; the extraction made it for the redirected file.
    EXPECT_EQ(ReadFile(dir / "elsewhere/f-copy.txt"), "new");
    EXPECT_EQ(ReadFile(dir / "base/g.txt"), "old g");
}

TEST(ExtractRules, FoldersAttributesAndFlatExtraction) {
    TempDir dir;
    const std::vector<GenEntry> entries = {
        {.name = "docs/", .data = "", .externalAttributes = kAttrDirectory},
        {.name = "docs/readme.txt", .data = "read me"},
        {.name = "x/readme.txt", .data = "other read me"},
        {.name = "locked.txt", .data = "locked", .externalAttributes = kAttrArchive | 0x01},
    };
    WriteArchive(dir / "a.zip", entries);
    {
        Extractor x;
        x.Run(dir / "a.zip", dir / "tree");
        // The "docs/" entry yields a folder.
        EXPECT_TRUE(fs::is_directory(dir / "tree/docs"));
        EXPECT_EQ(ReadFile(dir / "tree/docs/readme.txt"), "read me");
        EXPECT_EQ(fs::status(dir / "tree/locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    }
    {
        // Without folders every item lands in the base, the later one over the earlier.
        fs::create_directories(dir / "flat");
        Extractor x;
        x.zip.Options.CreateDirs = false;
        // With SetAttributes off, the attribute is not applied, so locked.txt stays writable.
        x.zip.Options.SetAttributes = false;
        x.Run(dir / "a.zip", dir / "flat");
        // The folder entry makes nothing, and x/readme.txt, coming later, replaces
        // docs/readme.txt.
        EXPECT_EQ(Tree(dir / "flat"), (std::map<std::string, std::string>{{"readme.txt", "other read me"},
                                                                        {"locked.txt", "locked"}}));
        EXPECT_NE(fs::status(dir / "flat/locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
        EXPECT_TRUE(x.failures.empty());
    }
    {
        // Nor is the base made: each file fails, naming itself and the missing folder, and
        // nothing is written anywhere.
        Extractor x;
        x.zip.Options.CreateDirs = false;
        // The whole temporary tree is captured so any write anywhere under it would show.
        const auto before = Tree(dir.path());
        x.Run(dir / "a.zip", dir / "missing/base");
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_EQ(Tree(dir.path()), before);
        // Three files fail, in archive order: docs/readme.txt, x/readme.txt and locked.txt; the
        // folder entry is not a failure.
        ASSERT_EQ(x.failures.size(), 3u);
        EXPECT_EQ(x.failures[0].name, "docs\\readme.txt");
        for (const auto& f : x.failures) {
            EXPECT_EQ(f.code, ZAError::CannotCreateFile);
            // The message quotes the base with a trailing backslash.
            EXPECT_NE(f.message.find("The folder \"" + platform::Utf16ToUtf8(WinName(dir / "missing/base")) +
                                     "\\\" does not exist"),
                      std::string::npos)
                << f.message;
        }
        // The second failure, x/readme.txt, is named by its flattened target, base\readme.txt.
        EXPECT_NE(x.failures[1].message.find("base\\readme.txt\""), std::string::npos) << x.failures[1].message;
        // The last system error kept is ENOENT, the missing folder.
        EXPECT_EQ(x.zip.LastSystemError, ENOENT);
        EXPECT_FALSE(x.zip.BatchSucceeded());
    }
}

TEST(ExtractRules, AnEmptyBaseFolderIsTheCurrentOne) {
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "here.txt", .data = "here"}});
    // CwdGuard makes the temporary folder the current one while it is alive.
    testsupport::CwdGuard cwd(dir.path());
    Extractor x;
    // A relative archive name and no BaseDir: both resolve against the current folder.
    x.zip.FileName = u"a.zip";
    x.zip.OpenArchive();
    x.zip.ExtractFiles(u"*.*", kSearchEveryItem, u"");
    x.zip.CloseArchive();
    EXPECT_EQ(ReadFile(dir / "here.txt"), "here");
    // StartDir records that folder in Windows-style form.
    EXPECT_EQ(x.zip.StartDir, WinName(dir.path()));
}

TEST(ExtractBatch, RetryRunsTheItemAgainFromItsConfirmation) {
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "a.txt", .data = "a"}, {.name = "b.txt", .data = "b"}});
    // The base is a file at first, so the folder can't be made; the failure handler clears the
    // way and asks for a retry.
    WriteFile(dir / "base", "in the way");
    Extractor x;
    std::vector<std::string> events;
    // Each confirmation is logged, so the log shows a.txt being confirmed a second time.
    x.zip.OnConfirmProcessFile = [&](TZABaseArchiver&, const std::u16string& name, TZAProcessOperation, bool&) {
        events.push_back("confirm " + platform::Utf16ToUtf8(name));
    };
    x.zip.OnProcessFileFailure = [&](TZABaseArchiver&, const std::u16string& name, TZAProcessOperation, int32_t code,
                                     int32_t, const std::u16string&, TZAAction& action) {
        events.push_back("failed " + platform::Utf16ToUtf8(name) + " " + std::to_string(code));
        // Removing the file clears the way; a retry then makes the folder and writes a.txt.
        fs::remove(dir / "base");
        action = TZAAction::fxaRetry;
    };
    x.Run(dir / "a.zip", dir / "base");
    // Failure code 20 is the one raised for the folder that could not be made; after the retry
    // nothing else fails, so the batch succeeds.
    EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "failed a.txt 20", "confirm a.txt", "confirm b.txt"}));
    EXPECT_TRUE(x.zip.BatchSucceeded());
    EXPECT_EQ(ReadFile(dir / "base/b.txt"), "b");
}

TEST(ExtractBatch, ProgressEventsAndACancelAfterAnItem) {
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "a.txt", .data = std::string(200000, 'a')},
                                 {.name = "b.txt", .data = "b"},
                                 {.name = "c.txt", .data = "c"}});
    Extractor x;
    std::vector<std::string> phases;
    double lastOverall = -1;
    x.zip.OnFileProgress = [&](TZABaseArchiver&, const std::u16string& name, double, TZAProcessOperation op,
                               TZAProgressPhase phase, bool& cancel) {
        EXPECT_EQ(op, TZAProcessOperation::poExtract);
        // Process-phase calls are ignored; only the start and end of each item are logged.
        if (phase == TZAProgressPhase::ppProcess) return;
        phases.push_back(platform::Utf16ToUtf8(name) + (phase == TZAProgressPhase::ppStart ? " start" : " end"));
        // Cancelling at b.txt's end stops the batch before c.txt starts.
        if (name == u"b.txt" && phase == TZAProgressPhase::ppEnd) cancel = true;
    };
    x.zip.OnOverallProgress = [&](TZABaseArchiver&, double progress, TZAProcessOperation, TZAProgressPhase,
                                  bool&) {
        // Overall progress must never go back, and it still reaches 100 despite the cancel.
        EXPECT_GE(progress, lastOverall);
        lastOverall = progress;
    };
    x.Run(dir / "a.zip", dir / "base");
    EXPECT_EQ(phases, (std::vector<std::string>{"a.txt start", "a.txt end", "b.txt start", "b.txt end"}));
    EXPECT_DOUBLE_EQ(lastOverall, 100);
    EXPECT_TRUE(x.zip.Cancelled);
    // Only a.txt counts as processed: b.txt ended in the cancel, and c.txt never started.
    EXPECT_EQ(x.zip.ProcessedCount, 1);
    EXPECT_FALSE(x.zip.BatchSucceeded());
    // The item whose end was cancelled is complete and stays; nothing after it is written.
    EXPECT_TRUE(fs::exists(dir / "base/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "base/c.txt"));
}

TEST(ExtractBatch, ABatchCannotBeStartedFromItsOwnEvents) {
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "a.txt", .data = "a"}});
    Extractor x;
    bool refused = false;
    x.zip.OnConfirmProcessFile = [&](TZABaseArchiver& a, const std::u16string&, TZAProcessOperation, bool&) {
        try {
            // A nested batch from inside an event is refused with EArchiverBusy; the outer batch
            // goes on and writes a.txt.
            a.ExtractFiles(u"*.*", kSearchEveryItem, u"");
        } catch (const EArchiverBusy&) {
            refused = true;
        }
    };
    x.Run(dir / "a.zip", dir / "base");
    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadFile(dir / "base/a.txt"), "a");
}

TEST(ExtractBatch, NeedsAnOpenArchiveAndNoPendingUpdate) {
    TZipArchiver zip;
    try {
        // No archive was named or opened, so extraction fails with ArchiveNotOpen.
        zip.ExtractFiles(u"*.*", kSearchEveryItem, u"");
        FAIL();
    } catch (const EZAException& e) {
        EXPECT_EQ(e.NativeError(), ZAError::ArchiveNotOpen);
    }
    TempDir dir;
    WriteArchive(dir / "a.zip", {{.name = "a.txt", .data = "a"}});
    zip.FileName = WinName(dir / "a.zip");
    zip.OpenArchive();
    // An update left begun blocks extraction with UpdateNotEnded until ResetUpdateLevel clears it.
    ArchiveChanges::Begin(zip);
    try {
        zip.ExtractFiles(u"*.*", kSearchEveryItem, u"");
        FAIL();
    } catch (const EZAException& e) {
        EXPECT_EQ(e.NativeError(), ZAError::UpdateNotEnded);
    }
    zip.ResetUpdateLevel();
    TMemoryStream out;
    // The archive holds one item, so index 1 throws and index 0 writes its single byte.
    EXPECT_THROW(zip.ExtractItemToStream(1, out), EZAException);
    zip.ExtractItemToStream(0, out);
    EXPECT_EQ(out.Size(), 1);
}

TEST(ExtractBatch, WithoutAHandlerTheFailurePromptDecides) {
    TempDir dir;
    GenLayout l;
    std::vector<GenEntry> entries = {{.name = "bad.txt", .data = "bad data"}, {.name = "good.txt", .data = "good"}};
    Bytes b = BuildZip(entries, {}, &l);
    // 30 header bytes plus the 7 of "bad.txt" reach the first data byte; the byte one further is
    // changed.
    b[l.localAt[0] + 30 + 8] ^= 0xFF;
    WriteBytes(dir / "a.zip", b);
    for (const auto answer : {TZAModalResult::mrIgnore, TZAModalResult::mrAbort}) {
        ScriptedPrompter prompter;
        prompter.answers = {answer};
        TZipArchiver zip;
        // No Extractor and no failure event, so the prompter is the only source of an answer.
        zip.Prompter = &prompter;
        zip.FileName = WinName(dir / "a.zip");
        zip.OpenArchive();
        zip.BaseDir = WinName(dir / "base");
        zip.ExtractFiles(u"*.*", kSearchEveryItem, u"");
        // Exactly one prompt, for the damaged item; its text combines the failure, the CRC-32
        // mismatch and the native error.
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].text,
                  "Invalid size or check sum of file or unsupported compression format. Item \"bad.txt\": CRC-32 "
                  "mismatch: the data does not match its check sum - Native error: 00008. File processing error, "
                  "possibly disk is full");
        // Ignore goes on to extract good.txt; abort ends the batch before it.
        EXPECT_EQ(fs::exists(dir / "base/good.txt"), answer == TZAModalResult::mrIgnore);
        // The base is removed so the next answer starts from an empty folder.
        fs::remove_all(dir / "base");
    }
}
