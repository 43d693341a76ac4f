// Guards the data files' line lists and the safe write: lines in code page 1251 with any line
// end, empty lines kept, and a write that fails leaving the old file untouched.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "TempDir.h"
#include "Unwritable.h"
#include "platform/FileError.h"
#include "platform/TextFile.h"

using testsupport::TempDir;
using testsupport::WriteFile;

// Each row is a text and the lines it must split into. "\r\n", "\n" and a lone "\r" each end one
// line, a last line end adds no empty line, and two ends in a row give an empty line. For example,
// "a\rb\r\n\r\nc" gives a, b, "", c, because "\r\n" counts as one end and not two.
TEST(TextFile, SplitLinesTable) {
    struct Case { std::string text; std::vector<std::string> lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        // Puts the row's text into any failure message, so the failing row can be told apart.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::SplitLines(c.text), c.lines);
    }
}

TEST(TextFile, LoadsAndSavesCp1251) {
    TempDir dir;
    // Code page 1251 bytes, a CRLF, an empty line, then a last line with no line end. LoadLines
    // must return the first line as the UTF-8 text below.
    WriteFile(dir / "l.txt", "\xD1\xEA\xE0\xE7\xEA\xE8\r\n\r\nTail");
    EXPECT_EQ(platform::LoadLines(dir / "l.txt"), (std::vector<std::string>{"Сказки", "", "Tail"}));
    platform::SaveLines(dir / "out.txt", {"Сказки", "", "x"});
    // Saving turns the text back into code page 1251 bytes and ends every line with "\r\n", the
    // last one included. The empty line therefore shows as "\r\n\r\n".
    EXPECT_EQ(testsupport::ReadFile(dir / "out.txt"), "\xD1\xEA\xE0\xE7\xEA\xE8\r\n\r\nx\r\n");
}

TEST(TextFile, MissingFileNamesItself) {
    TempDir dir;
    try {
        platform::LoadLines(dir / "lang.txt");
        FAIL() << "no error";
    } catch (const platform::FileError& e) {
        // The message must name the file, and path() must give it back exactly.
        EXPECT_NE(std::string(e.what()).find("lang.txt"), std::string::npos);
        EXPECT_EQ(e.path(), dir / "lang.txt");
    }
}

TEST(TextFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    WriteFile(dir / "ro/options.ini", "old");
    {
        // Root too is held back, by the folder's immutable flag.
        testsupport::Unwritable locked(dir / "ro");
        // Where Unwritable cannot lock the folder, the test checks nothing and is reported
        // skipped.
        if (!locked.ok()) GTEST_SKIP() << "no folder can be made unwritable here";
        EXPECT_THROW(platform::WriteFileAtomically(dir / "ro/options.ini", "new"), platform::FileError);
    }
    // The lock's scope has ended, so the folder is readable and writable again here.
    EXPECT_EQ(testsupport::ReadFile(dir / "ro/options.ini"), "old");
    // One entry only, options.ini itself, so no temporary file of the failed write is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ro"), {}), 1);
}

TEST(TextFile, WriteCutShortKeepsTheOldFile) {
    // A file-size limit makes the write fail half-way, as a full disk does.
    TempDir dir;
    WriteFile(dir / "data.txt", "old");
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, going past the limit makes the write fail instead of killing the test
    // process. The old handler is restored below.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The 4096-byte write is far past 16 bytes, so it fails part of the way through.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(platform::WriteFileAtomically(dir / "data.txt", std::string(4096, 'n')), platform::FileError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(testsupport::ReadFile(dir / "data.txt"), "old");
    // Only data.txt is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFile, ReplacingKeepsTheFileMode) {
    TempDir dir;
    WriteFile(dir / "prog", "v1");
    ::chmod((dir / "prog").c_str(), 0755);
    platform::WriteFileAtomically(dir / "prog", "v2");
    struct stat st;
    ASSERT_EQ(::stat((dir / "prog").c_str(), &st), 0);
    // The mask drops the file type bits and compares only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(testsupport::ReadFile(dir / "prog"), "v2");
}
