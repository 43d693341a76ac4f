// Guards the unpack step of both programs: an archive replaces files of the installation whole
// or not at all (a failed extraction, a link, an empty archive or a file/folder clash leaves
// every file as it was), folders merge case-insensitively, replaced programs stay executable,
// installed files stay readable and writable by their owner, and the files the user wrote are
// never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>

#include "TempDir.h"
#include "UnpackFixtures.h"
#include "ZipTool.h"
#include "unpack/UnpackArchive.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using unpacktest::Mode;
using unpacktest::Snapshot;
using unpacktest::Writes;

// The extraction of the test's scope.
class ExtractorGuard : public unpacktest::Seams {
public:
    // Moves the extractor into the base, so a lambda or a Writes result is handed on without
    // another copy; the cases that pass nullptr forward it the same way.
    explicit ExtractorGuard(unpack::Extractor e) : Seams(std::move(e)) {}
};

namespace {

// A small installation: a program, documents, a read-only file and the user's own files.
struct Install : unpacktest::SmallInstallation {
    // Six files: the program, a document, a plain file made read-only and three files that
    // IsUserFile counts as the user's. Every test builds a fresh one, so no case sees another's
    // changes.
    Install()
        : SmallInstallation({{"VantorBooks", "old program"},
                             {"docs/old.doc", "old doc"},
                             {"locked.txt", "old locked"},
                             {"options.ini", "[Window]\r\nHeight=640\r\n"},
                             {"skins/skin_select.txt", "Mine\r\n"},
                             {"Cat/List/Sub/Books/_have.txt", "My book\r\n"}}) {
        ::chmod((dir / "locked.txt").c_str(), 0444);
    }
};

}  // namespace

TEST(UnpackArchive, ReplacesFilesMergesFoldersAndKeepsProgramsExecutable) {
    Install inst;
    // DOCS/old.doc differs from the installed docs/old.doc only in case, so it must land in the
    // existing docs folder rather than a new DOCS. deep/er/file.txt needs two folders that do not
    // exist yet.
    ExtractorGuard guard(Writes({{"DOCS/old.doc", "new doc"},
                                 {"docs/added.rtf", "added"},
                                 {"VantorBooks", "new program"},
                                 {"locked.txt", "new locked"},
                                 {"deep/er/file.txt", "deep"}}));
    // Windows-form names with a doubled backslash, as the programs join them.
    const auto report = unpack::UnpackArchive(inst.archive, inst.dir.path().string() + "\\\\");
    // The count takes in all five items, both those that replaced an installed file and those that
    // are new.
    EXPECT_EQ(report.files, 5u);
    EXPECT_TRUE(report.keptUserFiles.empty());
    EXPECT_EQ(ReadFile(inst.dir / "docs/old.doc"), "new doc");
    EXPECT_EQ(ReadFile(inst.dir / "docs/added.rtf"), "added");
    EXPECT_EQ(ReadFile(inst.dir / "VantorBooks"), "new program");
    // The mask 0111 needs all three execute bits, not just the owner's.
    EXPECT_EQ(Mode(inst.dir / "VantorBooks") & 0111, 0111u) << "the replaced program must still start";
    EXPECT_EQ(ReadFile(inst.dir / "locked.txt"), "new locked");
    EXPECT_EQ(ReadFile(inst.dir / "deep/er/file.txt"), "deep");
    // Writes creates its files without execute bits, and a file with no installed counterpart
    // keeps them that way.
    EXPECT_EQ(Mode(inst.dir / "deep/er/file.txt") & 0111, 0u);  // a new file gets what was extracted
    EXPECT_EQ(ReadFile(inst.dir / "docs.zip"), "stands for an archive");  // the archive stays
    // Only one docs folder, and no scratch folder left behind.
    std::vector<std::string> top;
    // Only the top level is listed, which is where a leftover DOCS folder or scratch folder would
    // show up.
    for (const auto& e : fs::directory_iterator(inst.dir.path())) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    // The sorted list holds exactly the six installed names plus deep and docs.zip, with no DOCS
    // beside docs.
    EXPECT_EQ(top, (std::vector<std::string>{"Cat", "VantorBooks", "deep", "docs", "docs.zip", "locked.txt",
                                             "options.ini", "skins"}));
}

// The installation was made on a case-insensitive file system, so an update's file may take
// the place of an installed one that differs only in case; but never the place of another file
// of the same update.
TEST(UnpackArchive, FilesThatDifferOnlyInCaseAreAllInstalled) {
    Install inst;
    // An upper-case name that the update brings in both lower and upper case.
    WriteFile(inst.dir / "README", "old readme");
    // An installed name whose case matches neither of the two greetings the update brings.
    WriteFile(inst.dir / "docs/ПРИВЕТ.txt", "old greeting");
    ExtractorGuard guard(Writes({{"readme", "lower"},
                                 {"README", "upper"},
                                 {"docs/привет.txt", "lower greeting"},
                                 {"docs/Привет.txt", "title greeting"},
                                 {"DOCS/OLD.DOC", "new doc"}}));
    const auto report = unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    EXPECT_EQ(report.files, 5u);
    // An exact-case match takes precedence: README keeps its case and gets the upper-case text.
    EXPECT_EQ(ReadFile(inst.dir / "README"), "upper");
    // The second variant cannot take the same place, so on this case-sensitive file system it
    // becomes a file of its own.
    EXPECT_EQ(ReadFile(inst.dir / "readme"), "lower");
    // One of the two greetings takes the installed file's place, the other gets its own.
    std::map<std::string, std::string> greetings;
    // Every .txt in docs is collected by name, so both the replaced name and the new one are
    // counted.
    for (const auto& e : fs::directory_iterator(inst.dir / "docs"))
        if (e.path().extension() == ".txt") greetings[e.path().filename().string()] = ReadFile(e.path());
    // Two files, not three: one greeting took the installed ПРИВЕТ.txt and the other was added.
    EXPECT_EQ(greetings.size(), 2u);
    std::vector<std::string> texts;
    for (const auto& [name, text] : greetings) texts.push_back(text);
    // Which variant took the installed name is not fixed, so only the sorted contents are
    // compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"lower greeting", "title greeting"}));
    // A single case variant still replaces the installed file, in the installed folder.
    EXPECT_EQ(ReadFile(inst.dir / "docs/old.doc"), "new doc");
    // A lone case variant of a folder still goes into the installed folder and creates no second
    // one.
    EXPECT_FALSE(fs::exists(inst.dir / "DOCS"));
}

TEST(UnpackArchive, InstalledFilesStayReadableAndWritableByTheirOwner) {
    Install inst;
    WriteFile(inst.dir / "lang.txt", "old categories");
    ExtractorGuard guard([](const fs::path&, const fs::path& folder) {
        // Modes that would lock the owner out. The expected results are 0000→0600, 0444→0644 and
        // 0200→0711.
        const std::pair<const char*, mode_t> files[] = {{"lang.txt", 0000}, {"docs/new.doc", 0444}, {"VantorBooks", 0200}};
        for (const auto& [name, mode] : files) {
            WriteFile(folder / name, "new");
            ::chmod((folder / name).c_str(), mode);
        }
    });
    // The report is not needed here; only the modes and contents afterwards are checked.
    unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    EXPECT_EQ(Mode(inst.dir / "lang.txt"), 0600u);
    EXPECT_EQ(Mode(inst.dir / "docs/new.doc"), 0644u);
    EXPECT_EQ(Mode(inst.dir / "VantorBooks"), 0711u);  // and the program still starts
    EXPECT_EQ(ReadFile(inst.dir / "lang.txt"), "new");
}

TEST(UnpackArchive, KeepsWhatTheUserWroteAndInstallsWhatIsMissing) {
    struct Case {
        const char* path;
        bool user;
    };
    // The table shows the rules: options.ini at the top in any case; skins/skin_select.txt in any
    // case and with either separator; and any Books/_have.txt at any depth, even at the top. Not
    // counted: options.ini in a subfolder, skin_select.txt one level deeper, _have.txt outside a
    // Books folder, and other names inside Books.
    const Case cases[] = {
        {"options.ini", true},
        {"OPTIONS.INI", true},
        {"skins/skin_select.txt", true},
        {"skins\\Skin_Select.TXT", true},
        {"Фантастика/Звёздные миры/Первая экспедиция/Books/_have.txt", true},
        {"Cat\\List\\Sub\\BOOKS\\_HAVE.txt", true},
        {"Books/_have.txt", true},
        {"skins/skins.txt", false},
        {"skins/Classic/skin_select.txt", false},
        {"Cat/options.ini", false},
        {"Cat/List/Sub/Books/Чёрный флаг.txt", false},
        {"Cat/List/Sub/Files/_have.txt", false},
        {"_have.txt", false},
    };
    // The path is streamed so that a failing entry names itself.
    for (const auto& c : cases) EXPECT_EQ(unpack::IsUserFile(c.path), c.user) << c.path;

    Install inst;
    // Three items match the installed user files, one of them only case-insensitively
    // (cat/list/sub/books/_HAVE.txt). The other three have no installed counterpart.
    ExtractorGuard guard(Writes({{"options.ini", "[Window]\r\nHeight=500\r\n"},
                                 {"skins/skin_select.txt", "Classic\r\n"},
                                 {"skins/skins.txt", "Classic\r\n"},
                                 {"cat/list/sub/books/_HAVE.txt", "Somebody else's book\r\n"},
                                 {"Cat/List/Sub/Books/Новая книга.txt", "data"},
                                 {"Cat/List/New/Books/_have.txt", "not the user's either\r\n"}}));
    const auto report = unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    EXPECT_EQ(ReadFile(inst.dir / "options.ini"), "[Window]\r\nHeight=640\r\n");
    EXPECT_EQ(ReadFile(inst.dir / "skins/skin_select.txt"), "Mine\r\n");
    EXPECT_EQ(ReadFile(inst.dir / "Cat/List/Sub/Books/_have.txt"), "My book\r\n");
    // A list of owned books for a sub-list that had none yet comes with the update.
    EXPECT_EQ(ReadFile(inst.dir / "Cat/List/New/Books/_have.txt"), "not the user's either\r\n");
    EXPECT_EQ(ReadFile(inst.dir / "skins/skins.txt"), "Classic\r\n");
    EXPECT_EQ(ReadFile(inst.dir / "Cat/List/Sub/Books/Новая книга.txt"), "data");
    // Only the three items that were not the user's are counted: skins.txt, the new book file and
    // New/Books/_have.txt.
    EXPECT_EQ(report.files, 3u);
    // One kept entry for each installed user file the update would have replaced.
    EXPECT_EQ(report.keptUserFiles.size(), 3u);

    // Into an installation without the user's files yet, they are installed.
    TempDir fresh;
    // The archive only has to exist; a missing one fails with "does not exist". The guard's
    // extraction writes the files whatever these bytes are.
    WriteFile(fresh / "docs.zip", "stands for an archive");
    unpack::UnpackArchive((fresh / "docs.zip").string(), fresh.path().string());
    EXPECT_EQ(ReadFile(fresh / "options.ini"), "[Window]\r\nHeight=500\r\n");
    EXPECT_EQ(ReadFile(fresh / "skins/skin_select.txt"), "Classic\r\n");
}

TEST(UnpackArchive, AFailedUnpackLeavesTheInstallationAsItWas) {
    struct Case {
        const char* name;
        unpack::Extractor extractor;  // nullptr: the build's own extraction
        bool archivePresent;
        const char* reason;
    };
    // Each case builds its own installation, and its reason must appear in the message together
    // with the archive's name.
    const Case cases[] = {
        {"extraction fails after some items",
         [](const fs::path&, const fs::path& folder) {
             WriteFile(folder / "docs/old.doc", "half of the new doc");
             WriteFile(folder / "VantorBooks", "new program");
             // Two files are written before the throw, so the partly extracted items must not
             // reach the installation.
             throw std::runtime_error("Invalid size or check sum of file");
         },
         true, "Invalid size or check sum of file"},
        {"archive missing", Writes({{"docs/old.doc", "new"}}), false, "does not exist"},
        {"archive holds no files",
         [](const fs::path&, const fs::path& folder) { fs::create_directories(folder / "empty"); }, true,
         "holds no files"},
        {"an item is a link",
         [](const fs::path&, const fs::path& folder) {
             WriteFile(folder / "docs/old.doc", "new");
             // The link points outside the installation; its name alone is enough for the whole
             // archive to be refused.
             fs::create_symlink("/etc/passwd", folder / "docs/link.doc");
         },
         true, ": it holds the link \"docs/link.doc\", which an update may not carry."},
        {"a file where the installation has a folder", Writes({{"VantorBooks", "new"}, {"docs", "a file"}}), true,
         "a folder in the installation"},
        {"a folder where the installation has a file", Writes({{"docs/old.doc", "new"}, {"locked.txt/x", "x"}}),
         true, "a file in the installation"},
        {"two files of one name in folders that differ only in case",
         Writes({{"Docs/a.doc", "one"}, {"DOCS/a.doc", "two"}}), true, "two files that would both be"},
        {"not an archive, for the archive library", nullptr, true, "It is damaged or cut short."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        // The archive is removed before the snapshot, so its absence is part of the state that
        // must stay unchanged.
        if (!c.archivePresent) fs::remove(inst.archive);
        const auto before = Snapshot(inst.dir.path());
        ExtractorGuard guard(c.extractor);
        // UnpackFailure yields the text of the failure rather than throwing it.
        const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
        EXPECT_NE(what.find("docs.zip"), std::string::npos) << what;
        EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        // Whatever Snapshot records must match the state before the unpack.
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
    }
}

// A vendor zipping a working copy with a leftover scratch folder in it, or an archive made to
// look like an interrupted update: installed, the next start would take it for one.
TEST(UnpackArchive, AnArchiveHoldingNamesOfTheUpdateStepsOwnFilesIsRefusedWhole) {
    // The valid-looking journal points at this folder, which each case creates so that the path
    // exists.
    const auto emptyFolder = [](const Install& inst) { return (inst.dir / "docs/emptyfolder").string(); };
    const struct {
        const char* name;
        std::function<std::string(const Install&)> item;  // the second item's name
        std::function<std::string(const Install&)> bytes;
        const char* named;  // in the message
    } cases[] = {
        {"a scratch folder with a garbage journal", [](const Install&) { return ".unpack-1-0/journal"; },
         [](const Install&) { return "garbage"; }, ".unpack-1-0"},
        {"a scratch folder with a valid-looking journal", [](const Install&) { return ".unpack-1-0/journal"; },
         [&](const Install& inst) { return "unpack journal 2\nD\t" + emptyFolder(inst) + "\t0\nE\t1\n"; },
         ".unpack-1-0"},
        {"a scratch folder in capitals", [](const Install&) { return ".UNPACK-7-0/new/x.doc"; },
         [](const Install&) { return "x"; }, ".UNPACK-7-0"},
        {"a copy cut off beside its target", [](const Install&) { return "docs/.old.doc.unpack-0123456789ab"; },
         [](const Install&) { return "half a copy"; }, "docs/.old.doc.unpack-0123456789ab"},
        {"a copy in capitals", [](const Install&) { return "Docs/.OLD.DOC.UNPACK-0123456789AB"; },
         [](const Install&) { return "half a copy"; }, "Docs/.OLD.DOC.UNPACK-0123456789AB"},
        {"a download cut off beside its target", [](const Install&) { return ".docs.zip.part-0123456789ab"; },
         [](const Install&) { return "half a download"; }, ".docs.zip.part-0123456789ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        fs::create_directories(inst.dir / "docs/emptyfolder");
        // A real zip holding an ordinary item first and the reserved name second, so that refusing
        // it whole leaves docs/b.txt uninstalled too.
        const testsupport::ZipPackage update({{"docs/b.txt", "new b"}, {c.item(inst), c.bytes(inst)}});
        WriteFile(inst.archive, update.bytes);
        const auto before = Snapshot(inst.dir.path());
        const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
        // The reserved name is quoted as stored, with its case kept, in a message matched exactly.
        EXPECT_EQ(what, "The archive \"docs.zip\" could not be unpacked: it holds \"" + std::string(c.named) +
                            "\", a name kept for the update step's own files.");
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
        // The check alone refuses the same archive.
        EXPECT_THROW(unpack::CheckArchive(inst.archive, inst.dir.path().string()), unpack::UnpackError);
        // The next start finds nothing to undo and says nothing.
        const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
        EXPECT_EQ(r.cleared, 0u);
        EXPECT_TRUE(r.problems.empty()) << r.Message();
        EXPECT_TRUE(r.Notice().empty());
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
    }
}

TEST(UnpackArchive, ArchivesMadeByAnotherToolComeOutByteIdentical) {
    TempDir src;
    // Long contents, Cyrillic names and an empty file all have to survive both extractions.
    WriteFile(src / "docs/Кольца Сатурна.doc", std::string(70000, 'k') + "end");
    WriteFile(src / "Фантастика/Звёздные миры.txt", "Первая экспедиция\r\n");
    WriteFile(src / "empty.txt", "");
    const std::pair<const char*, unpack::Extractor> extractions[] = {{"archive library", nullptr},
                                                                     {"unzip tool", testsupport::UnzipExtract}};
    for (const auto& [name, extractor] : extractions) {
        SCOPED_TRACE(name);
        Install inst;
        // The zip is made inside the installation, so it sits among the files it is unpacked over.
        testsupport::MakeZip(src.path(), inst.dir / "updatebase.zip");
        ExtractorGuard guard(extractor);
        unpack::UnpackArchive((inst.dir / "updatebase.zip").string(), inst.dir.path().string());
        for (const char* rel : {"docs/Кольца Сатурна.doc", "Фантастика/Звёздные миры.txt", "empty.txt"})
            EXPECT_EQ(ReadFile(inst.dir / rel), ReadFile(src / rel)) << rel;
        EXPECT_EQ(ReadFile(inst.dir / "docs/old.doc"), "old doc");  // files not in the archive stay

        // A truncated copy is refused and changes nothing.
        const std::string whole = ReadFile(inst.dir / "updatebase.zip");
        // The first half of the good archive's bytes, read back after the unpack it survived.
        WriteFile(inst.dir / "cut.zip", whole.substr(0, whole.size() / 2));
        const auto before = Snapshot(inst.dir.path());
        // Both extractions must refuse the truncated copy with UnpackError.
        EXPECT_THROW(unpack::UnpackArchive((inst.dir / "cut.zip").string(), inst.dir.path().string()),
                     unpack::UnpackError);
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
    }
}

TEST(CheckArchive, FindsWhatTheUnpackWouldFindAndWritesNothing) {
    struct Case {
        const char* name;
        unpack::Extractor extractor;
        const char* reason;  // nullptr: it would unpack
    };
    const Case cases[] = {
        {"a good program update", Writes({{"VantorBooks", "new"}, {"autoupdatevnbooks/VantorBooksUpdate", "new"}}),
         nullptr},
        {"an item fails its check",
         [](const fs::path&, const fs::path& folder) {
             WriteFile(folder / "VantorBooks", "new");
             throw std::runtime_error("bad CRC");
         },
         "bad CRC"},
        {"a file where the installation has a folder", Writes({{"VantorBooks", "new"}, {"Docs", "a file"}}),
         "a folder in the installation"},
        {"a folder where the installation has a file", Writes({{"vantorbooks/x", "x"}}), "a file in the installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        const auto before = Snapshot(inst.dir.path());
        ExtractorGuard guard(c.extractor);
        if (!c.reason) {
            EXPECT_NO_THROW(unpack::CheckArchive(inst.archive, inst.dir.path().string()));
        } else {
            try {
                unpack::CheckArchive(inst.archive, inst.dir.path().string());
                // Any exception other than UnpackError is not caught here and also fails the test.
                ADD_FAILURE() << "no error";
            } catch (const unpack::UnpackError& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
        }
        // This holds for the good update as well: the check writes nothing even when it would
        // succeed.
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
    }
}
