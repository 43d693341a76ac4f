// Guards the start-up decisions that need no window: the registry step in its cases (also a key
// without "Path", and several first starts at once losing no value), the defaults writer, the
// automatic-check table and the base date split.
#include <gtest/gtest.h>

#include <chrono>

#include "Identity.h"
#include "Options.h"
#include "ProcessesAtOnce.h"
#include "Startup.h"
#include "TempDir.h"
#include "platform/Registry.h"

using namespace viewer;
using testsupport::TempDir;

namespace {

// Each test gets a fresh temporary folder, and both XDG variables point into it; the tests below
// reset the key by deleting its config folder, so every value written through Open is taken to
// live beneath it.
struct RegistryFixture : testing::Test {
    TempDir dir;
    // Members are built in declaration order, so dir exists before its path is handed to the
    // guards, and destroyed in reverse, so the variables are restored before the folder goes.
    testsupport::EnvGuard xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    testsupport::EnvGuard xdgData{"XDG_DATA_HOME", (dir / "data").string()};
    // Every call returns a new handle rooted at "software" with the company key opened, so each
    // test and each child process starts from what is stored at that moment.
    platform::RegIniFile Open() {
        platform::RegIniFile reg("software");
        reg.OpenKey("Vantor Company", true);
        return reg;
    }
};

}  // namespace

// With nothing stored, the step must register: programDir is the install folder with a trailing
// backslash, and all eight values plus the file type are written.
TEST_F(RegistryFixture, FirstStartWritesEightValuesAndTheFileType) {
    const std::string install = (dir / "inst").string();
    auto reg = Open();
    const auto result = RunRegistryStep(reg, install);
    EXPECT_TRUE(result.registered);
    EXPECT_EQ(result.programDir, install + "\\");
    // "filename" and "paramstr" hold their own names as values, so their presence is checked
    // rather than any content taken from the command line.
    const std::pair<const char*, std::string> values[] = {
        {"Name of the program", "VantorBooks"}, {"Version", "1.42"},      {"Build", "x5"},
        {"Path", install},                      {"Full path", install + "/VantorBooks"},
        {"filename", "filename"},               {"paramstr", "paramstr"}, {"Website of the program", kWebsite},
    };
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.ReadString("VantorBooks", name, "<none>"), value);
    }
    // The file type is read back from the classes root: the extension's default value names the
    // type key, its ShellNew subkey carries NullFile, and the type key holds the description.
    platform::Registry classes(platform::RegRoot::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey(".nodx", false));
    EXPECT_EQ(classes.ReadString(""), "nodx_auto_file");
    ASSERT_TRUE(classes.OpenKey("ShellNew", false));
    EXPECT_TRUE(classes.ValueExists("NullFile"));
    // OpenKey on an open key descends from it, as ShellNew does under ".nodx", so the key is
    // closed to open the type key from the root again.
    classes.CloseKey();
    ASSERT_TRUE(classes.OpenKey("nodx_auto_file", false));
    EXPECT_EQ(classes.ReadString(""), "NodX file");
}

// A stored Path whose folder holds the program file beats the folder the program runs from:
// nothing is registered, only the differing Version is rewritten, "filename" keeps its value and
// the absent name stays absent.
TEST_F(RegistryFixture, KnownInstallationWinsAndOnlyChangedIdentityIsWritten) {
    // An empty file stands for the program so that the stored Full path exists.
    testsupport::WriteFile(dir / "inst/VantorBooks", "");
    auto reg = Open();
    reg.WriteString("VantorBooks", "Path", (dir / "inst").string());
    reg.WriteString("VantorBooks", "Full path", (dir / "inst/VantorBooks").string());
    reg.WriteString("VantorBooks", "Version", "1.30");
    reg.WriteString("VantorBooks", "Build", "x5");
    reg.WriteString("VantorBooks", "filename", "kept");
    const auto result = RunRegistryStep(reg, (dir / "elsewhere").string());
    EXPECT_FALSE(result.registered);
    EXPECT_EQ(result.programDir, (dir / "inst").string() + "\\");
    EXPECT_EQ(reg.ReadString("VantorBooks", "Version", ""), "1.42");
    EXPECT_EQ(reg.ReadString("VantorBooks", "filename", ""), "kept");
    EXPECT_EQ(reg.ReadString("VantorBooks", "Name of the program", "<none>"), "<none>");
}

// No file exists under "old", so the stored key names no installation and the step writes the new
// location, Full path included.
TEST_F(RegistryFixture, MovedInstallationIsRegisteredAgain) {
    auto reg = Open();
    reg.WriteString("VantorBooks", "Path", (dir / "old").string());
    reg.WriteString("VantorBooks", "Full path", (dir / "old/VantorBooks").string());
    const auto result = RunRegistryStep(reg, (dir / "new").string());
    EXPECT_TRUE(result.registered);
    EXPECT_EQ(result.programDir, (dir / "new").string() + "\\");
    EXPECT_EQ(reg.ReadString("VantorBooks", "Full path", ""), (dir / "new/VantorBooks").string());
}

// A key that lost "Path" (or whose "Path" names no folder) but kept a "Full path" that exists
// names no installation: it is written again from where the program runs, never taken to mean
// "C:" or a folder that is not there.
TEST_F(RegistryFixture, KeyWithoutAUsablePathIsRegisteredAgain) {
    const std::string install = (dir / "inst").string();
    testsupport::WriteFile(dir / "inst/VantorBooks", "");
    const struct {
        const char* name;
        const char* path;  // nullptr: no "Path" at all
    } cases[] = {{"no Path", nullptr}, {"an empty Path", ""}, {"a Path that names no folder", "/nowhere/VantorBooks"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the config folder wipes the key, so each case starts from only the values it
        // writes.
        std::filesystem::remove_all(dir / "config");
        auto reg = Open();
        reg.WriteString("VantorBooks", "Full path", install + "/VantorBooks");
        reg.WriteString("VantorBooks", "Version", "1.42");
        // A null path leaves Path unwritten rather than writing an empty string.
        if (c.path) reg.WriteString("VantorBooks", "Path", c.path);
        const auto result = RunRegistryStep(reg, install);
        EXPECT_TRUE(result.registered);
        EXPECT_EQ(result.programDir, install + "\\");
        EXPECT_EQ(reg.ReadString("VantorBooks", "Path", "<none>"), install);
        // The program's name, absent before, shows that the whole set was rewritten and not only
        // Path.
        EXPECT_EQ(reg.ReadString("VantorBooks", "Name of the program", "<none>"), "VantorBooks");
        // From then on the key is taken as it is.
        EXPECT_FALSE(RunRegistryStep(reg, (dir / "elsewhere").string()).registered);
    }
}

// A program started while another registers (an updater, a second viewer) finds the key whole
// or not at all: a key with some of the values would send it elsewhere ("C:", or away without
// doing its work).
TEST_F(RegistryFixture, ARegistrationIsSeenWholeOrNotAtAll) {
    const std::string install = (dir / "inst").string();
    testsupport::WriteFile(dir / "inst/VantorBooks", "");
    const char* const names[] = {"Name of the program", "Version", "Build", "Path", "Full path",
                                 "filename", "paramstr", "Website of the program"};
    // Ten rounds, because a torn write may show only in some interleavings.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(dir / "config");
        // Process 0 registers once; process 1 polls for up to ten seconds; a thrown exception
        // counts as a failed process, and the round needs none.
        const int failed = testsupport::RunInProcessesAtOnce(2, [&](int p) {
            if (p == 0) {
                auto reg = Open();
                RunRegistryStep(reg, install);
                return;
            }
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 std::chrono::steady_clock::now() < end;) {
                platform::Registry reg;
                // The key may not exist yet; keep polling.
                if (!reg.OpenKey("software\\Vantor Company\\VantorBooks", false)) continue;
                int there = 0;
                for (const char* name : names) there += reg.ValueExists(name);
                // Zero values means nothing written yet; all eight means whole; any count in
                // between means a reader saw part of a registration.
                if (there == 0) continue;
                if (there != 8) throw std::runtime_error("a key with some of its values");
                return;
            }
            throw std::runtime_error("never registered");
        });
        ASSERT_EQ(failed, 0);
    }
}

// First starts at the same moment on a new account: each process finds no key and writes all
// values, read and written whole with the file; every value is there afterwards, and the next
// start takes the key as it is.
TEST_F(RegistryFixture, FirstStartsAtOnceLoseNoValue) {
    // Six processes race on an empty key in each of ten rounds; more processes make lost updates
    // between concurrent writers likelier.
    constexpr int kProcesses = 6, kRounds = 10;
    const std::string install = (dir / "inst").string();
    testsupport::WriteFile(dir / "inst/VantorBooks", "");
    const std::pair<const char*, std::string> values[] = {
        {"Name of the program", "VantorBooks"}, {"Version", "1.42"},      {"Build", "x5"},
        {"Path", install},                      {"Full path", install + "/VantorBooks"},
        {"filename", "filename"},               {"paramstr", "paramstr"}, {"Website of the program", kWebsite},
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(dir / "config");
        const int failed = testsupport::RunInProcessesAtOnce(kProcesses, [&](int) {
            auto reg = Open();
            // Every racer must settle on the install folder; a result from a half-written key
            // would name another folder and fail the round.
            if (RunRegistryStep(reg, install).programDir != install + "\\") throw std::runtime_error("elsewhere");
        });
        ASSERT_EQ(failed, 0);
        auto reg = Open();
        for (const auto& [name, value] : values) {
            SCOPED_TRACE(name);
            ASSERT_EQ(reg.ReadString("VantorBooks", name, "<none>"), value);
        }
        platform::Registry classes(platform::RegRoot::ClassesRoot);
        ASSERT_TRUE(classes.OpenKey(".nodx\\ShellNew", false));
        ASSERT_TRUE(classes.ValueExists("NullFile"));
        // After the race, a start from elsewhere must take the key as written and not register
        // again.
        const auto next = RunRegistryStep(reg, (dir / "elsewhere").string());
        ASSERT_FALSE(next.registered);
        ASSERT_EQ(next.programDir, install + "\\");
    }
}

// The file already holds Height 640 and a program-update setting of 0; the writer must keep both
// and add the remaining defaults.
TEST(Options, DefaultsWriterFillsOnlyWhatIsMissing) {
    TempDir dir;
    testsupport::WriteFile(dir / "options.ini", "[Window]\r\nHeight=640\r\n[Update]\r\nAutomatically check for program updates=0\r\n");
    platform::IniFile ini(dir / "options.ini");
    WriteMissingOptionDefaults(ini);
    EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), 640);
    EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), 600);
    EXPECT_EQ(ini.ReadString("Window", "Max", ""), "off");
    EXPECT_EQ(ini.ReadInteger("Window", "TransparencyWin9xme", 0), 55);
    EXPECT_EQ(ini.ReadString("Window", "TransparencyOnOff", ""), "on");
    // The default of 9 tells a missing key apart from a written 0 or 1.
    EXPECT_EQ(ini.ReadInteger("Update", kKeyCheckBase, 9), 1);
    EXPECT_EQ(ini.ReadInteger("Update", kKeyCheckProgram, 9), 0);
    EXPECT_EQ(ini.ReadInteger("Interface", "Text size", 0), 8);
    // The file as written once is kept so that a second run can be shown to change no byte.
    const std::string once = testsupport::ReadFile(dir / "options.ini");
    WriteMissingOptionDefaults(ini);
    EXPECT_EQ(testsupport::ReadFile(dir / "options.ini"), once);
}

// A flag is on only when its value is 1, and any value outside 0..1 turns both off: 2/1 gives
// neither, though the 1 alone would give the program check; runCheck is true when either flag is.
TEST(Options, AutoCheckTable) {
    struct Case { int d, p; bool base, program; };
    const Case cases[] = {
        {0, 0, false, false}, {2, 1, false, false}, {1, 0, true, false}, {0, 1, false, true},
        {1, 1, true, true},   {1, 2, false, false}, {-1, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << "/" << c.p);
        const auto choice = DecideAutoCheck(c.d, c.p);
        EXPECT_EQ(choice.base, c.base);
        EXPECT_EQ(choice.program, c.program);
        EXPECT_EQ(choice.runCheck(), c.base || c.program);
    }
}

// Characters one to four are the year, five and six pick the month's name and seven and eight the
// day; a month of 13 gives no name and a part past the end of the text stays empty, so "20" yields
// year "20" alone.
TEST(BaseDate, SplitTable) {
    struct Case { const char* text; const char* year; const char* day; const char* month; };
    const Case cases[] = {
        {"20180802", "2018", "02", "August"}, {"20180202", "2018", "02", "Febrary"},
        {"20181231", "2018", "31", "December"}, {"20181301", "2018", "01", ""},
        {"201801", "2018", "", "January"},    {"20", "20", "", ""}, {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = SplitBaseDate(c.text);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.monthName, c.month);
    }
}
