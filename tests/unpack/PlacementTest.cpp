// Guards the move into place: a folder that cannot be written is found before anything moves,
// a move that fails half-way puts back what was moved, a kill half-way is undone at the next
// start from the scratch folder's journal, and a scratch folder that a running unpack owns is
// left alone. In every case the installation stays byte for byte as it was. At that next
// start a damaged journal is told once and never applied, a move that still cannot be put
// back is told with its file and cause, and a copy a kill cut off is removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "Journal.h"
#include "KilledUnpack.h"
#include "Moves.h"
#include "ScratchFolder.h"
#include "TempDir.h"
#include "UnpackFixtures.h"
#include "Unwritable.h"
#include "unpack/UnpackArchive.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::Unwritable;
using testsupport::WriteFile;

namespace {

// The extraction writes `files`; `hook` runs before each move into place.
class Seams : public unpacktest::Seams {
public:
    Seams(std::map<std::string, std::string> files, std::function<int(size_t, const fs::path&)> hook = nullptr)
        : unpacktest::Seams(unpacktest::Writes(std::move(files)), std::move(hook)) {}
};

using unpacktest::Snapshot;

bool HasScratch(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".unpack-")) return true;
    return false;
}

// An installation whose update replaces files in three folders and adds a folder and files.
struct Install : unpacktest::SmallInstallation {
    Install()
        : SmallInstallation({{"VantorBooks", "old program"},
                             {"docs/a.doc", "old a"},
                             {"docs/b.doc", "old b"},
                             {"Cat/List.txt", "old list"}}) {}
    static std::map<std::string, std::string> Update() {
        return {{"VantorBooks", "new program"}, {"docs/a.doc", "new a"},       {"docs/b.doc", "new b"},
                {"docs/c.doc", "new c"},        {"Cat/List.txt", "new list"}, {"Cat/New/Sub.txt", "new sub"},
                {"top.txt", "new top"}};
    }
};

// Runs the update in a child that is killed before move `killAt`; the scratch folder and its
// journal stay as a kill leaves them.
void KilledAt(const Install& inst, size_t killAt) {
    ASSERT_TRUE(testsupport::UnpackKilledAt(inst.archive, inst.dir.path(), killAt, unpacktest::Writes(Install::Update())));
}

using testsupport::ScratchFolderIn;

// The installation without the scratch folder.
std::map<std::string, std::string> Installed(const fs::path& dir) {
    auto all = Snapshot(dir);
    std::erase_if(all, [](const auto& e) { return e.first.starts_with(".unpack-"); });
    return all;
}

// A tmpfs over a folder for the scope, where this machine lets us mount one.
class Mounted {
public:
    explicit Mounted(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir);
        ok_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~Mounted() {
        if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    fs::path dir_;
    bool ok_ = false;
};

}  // namespace

TEST(Placement, AnUnwritableFolderIsFoundBeforeAnythingMoves) {
    Install inst;
    const auto before = Snapshot(inst.dir.path());
    Seams seams(Install::Update());
    Unwritable locked(inst.dir / "docs");
    if (!locked.ok()) GTEST_SKIP() << "no folder can be made unwritable here";
    const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
    EXPECT_NE(what.find("docs.zip"), std::string::npos) << what;
    EXPECT_NE(what.find((inst.dir / "docs").string() + "\" cannot be written"), std::string::npos) << what;
    EXPECT_EQ(Snapshot(inst.dir.path()), before);
    // The viewer's check before a hand-over finds it as well.
    EXPECT_THROW(unpack::CheckArchive(inst.archive, inst.dir.path().string()), unpack::UnpackError);
}

TEST(Placement, AMoveThatFailsPutsBackWhatWasMoved) {
    // The moves run folders first, then in the order of the extracted tree; every point of
    // failure from the first move to the last leaves the old installation. A move may also fail
    // after it took effect (a file server that applied a rename but lost its answer).
    size_t moves = 0;
    {
        Install inst;
        Seams count(Install::Update(), [&](size_t, const fs::path&) { return ++moves, 0; });
        unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    }
    ASSERT_GT(moves, 7u);
    for (const bool tookEffect : {false, true}) {
        for (size_t failAt = 0; failAt < moves; ++failAt) {
            SCOPED_TRACE(std::string(tookEffect ? "after" : "before") + " move " + std::to_string(failAt));
            Install inst;
            const auto before = Snapshot(inst.dir.path());
            // What the move does, as the journal says: a folder made, a replaced file kept
            // (as a second name), the extracted file in its place.
            const auto move = [&](size_t i, const fs::path& target) {
                const fs::path scratch = ScratchFolderIn(inst.dir.path());
                const fs::path from = scratch / "new" / target.lexically_relative(inst.dir.path());
                if (fs::is_directory(from)) {
                    fs::create_directories(target);
                    return;
                }
                if (fs::exists(target)) fs::create_hard_link(target, scratch / "kept" / std::to_string(i));
                fs::rename(from, target);
            };
            Seams seams(Install::Update(), [&](size_t i, const fs::path& target) {
                if (i != failAt) return 0;
                if (tookEffect) move(i, target);
                return EIO;
            });
            const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
            EXPECT_NE(what.find("could not be put in place"), std::string::npos) << what;
            EXPECT_NE(what.find("Nothing was changed."), std::string::npos) << what;
            EXPECT_EQ(Snapshot(inst.dir.path()), before);
            EXPECT_FALSE(HasScratch(inst.dir.path()));
        }
    }
}

// A file the installation lacked when the update was planned is written by someone else while
// the moves run (the viewer saves the owned-book marks of a list whose file the update brings):
// the update never puts its file over that one.
TEST(Placement, AFileMadeWhileTheMovesRunIsNeverReplaced) {
    for (const std::string rel : {"top.txt", "Cat/Books/_have.txt"}) {
        SCOPED_TRACE(rel);
        Install inst;
        auto update = Install::Update();
        update["Cat/Books/_have.txt"] = "the update's marks";
        bool made = false;
        Seams seams(update, [&](size_t, const fs::path& target) {
            if (target == inst.dir / rel) {
                WriteFile(target, "the user's");
                made = true;
            }
            return 0;
        });
        auto expected = Snapshot(inst.dir.path());
        const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
        ASSERT_TRUE(made);
        EXPECT_EQ(what, "The archive \"docs.zip\" could not be unpacked: \"" + rel +
                            "\" could not be put in place. A file of that name was made there meanwhile. Nothing "
                            "was changed.");
        EXPECT_EQ(ReadFile(inst.dir / rel), "the user's");
        std::erase_if(expected, [&](const auto& e) { return rel.starts_with(e.first); });
        auto after = Snapshot(inst.dir.path());
        std::erase_if(after, [&](const auto& e) { return rel.starts_with(e.first); });
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(HasScratch(inst.dir.path()));
    }
}

TEST(Placement, WhatAFailedMoveCannotPutBackIsNamedWithItsCauseAndLeftForTheNextStart) {
    Install inst;
    const auto before = Snapshot(inst.dir.path());
    std::unique_ptr<Unwritable> locked;
    // The last move fails, and by then the folder of the files moved before it is locked.
    Seams seams(Install::Update(), [&](size_t i, const fs::path&) {
        if (i < 8) return 0;
        locked = std::make_unique<Unwritable>(inst.dir / "docs");
        return EIO;
    });
    const std::string what = unpacktest::UnpackFailure(inst.archive, inst.dir.path().string());
    ASSERT_TRUE(locked) << what;
    if (!locked->ok()) GTEST_SKIP() << "no folder can be made unwritable here";
    EXPECT_NE(what.find("could not be put in place. Input/output error."), std::string::npos) << what;
    EXPECT_NE(what.find("\"" + (inst.dir / "docs").string() + "/"), std::string::npos) << what;
    const bool cause = what.find("could not be put back. Operation not permitted; the next start tries again.") !=
                           std::string::npos ||
                       what.find("could not be put back. Permission denied; the next start tries again.") !=
                           std::string::npos;
    EXPECT_TRUE(cause) << what;
    EXPECT_TRUE(HasScratch(inst.dir.path()));
    locked.reset();
    unpack::SetMoveHookForTesting(nullptr);
    EXPECT_EQ(unpack::RecoverInterrupted(inst.dir.path().string()).cleared, 1u);
    EXPECT_EQ(Snapshot(inst.dir.path()), before);
}

TEST(Placement, AKillDuringTheMoveIsUndoneAtTheNextStart) {
    for (const size_t killAt : {size_t{3}, size_t{6}, size_t{8}}) {
        SCOPED_TRACE(killAt);
        Install inst;
        const auto before = Snapshot(inst.dir.path());
        ASSERT_NO_FATAL_FAILURE(KilledAt(inst, killAt));
        EXPECT_NE(Snapshot(inst.dir.path()), before);  // half of the update is in place
        ASSERT_TRUE(HasScratch(inst.dir.path()));

        EXPECT_EQ(unpack::RecoverInterrupted(inst.dir.path().string()).cleared, 1u);
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
        // And the update can then be installed whole.
        Seams seams(Install::Update());
        unpack::UnpackArchive(inst.archive, inst.dir.path().string());
        EXPECT_EQ(ReadFile(inst.dir / "docs/b.doc"), "new b");
        EXPECT_EQ(ReadFile(inst.dir / "Cat/New/Sub.txt"), "new sub");
    }
}

TEST(Placement, AScratchFolderARunningUnpackOwnsIsLeftAlone) {
    TempDir dir;
    WriteFile(dir / "VantorBooks", "program");
    // One left by a run killed before its moves, and one still being extracted.
    TempDir running;
    const fs::path owned = testsupport::UnpackKilledWhileExtracting(running.path(), {{"docs/y.doc", "being extracted"}});
    ASSERT_FALSE(owned.empty());
    ASSERT_FALSE(testsupport::UnpackKilledWhileExtracting(dir.path(), {{"docs/x.doc", "left by a kill"}}).empty());
    fs::rename(owned, dir / owned.filename().string().append("-running"));
    const fs::path runningScratch = dir / owned.filename().string().append("-running");
    const int owner = ::open(runningScratch.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(owner, LOCK_EX), 0);
    EXPECT_EQ(unpack::RecoverInterrupted(dir.path().string()).cleared, 1u);
    EXPECT_EQ(ScratchFolderIn(dir.path()), runningScratch);
    EXPECT_TRUE(fs::exists(runningScratch / "new/docs/y.doc"));
    ::close(owner);
    EXPECT_EQ(unpack::RecoverInterrupted(dir.path().string()).cleared, 1u);
    EXPECT_FALSE(HasScratch(dir.path()));
    EXPECT_EQ(ReadFile(dir / "VantorBooks"), "program");
}

// Scratch folders without a journal: a kill while the archive was extracted, or while the
// folder of an update installed whole was removed. The next start removes them and tells no
// undo, since nothing in the installation was changed back.
TEST(Placement, AScratchFolderWithoutAJournalIsRemovedWithoutTellingAnUndo) {
    Install inst;
    ASSERT_FALSE(testsupport::UnpackKilledWhileExtracting(inst.dir.path(), {{"docs/a.doc", "half extracted"}}).empty());
    const auto before = Installed(inst.dir.path());
    unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
    EXPECT_EQ(r.cleared, 1u);
    EXPECT_TRUE(r.problems.empty()) << r.Message();
    EXPECT_TRUE(r.Notice().empty());
    EXPECT_FALSE(HasScratch(inst.dir.path()));
    EXPECT_EQ(Installed(inst.dir.path()), before);

    {
        Seams seams(Install::Update());
        unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    }
    const auto installed = Installed(inst.dir.path());
    fs::path left;
    {
        // As a kill leaves the scratch folder of that update while it is being removed.
        unpack::ScratchFolder scratch(inst.dir.path(), "test");
        WriteFile(scratch.path() / "new/docs/a.doc", "new a");
        WriteFile(scratch.path() / "kept/4", "old a");
        scratch.Keep();
        left = scratch.path();
    }
    r = unpack::RecoverInterrupted(inst.dir.path().string());
    EXPECT_EQ(r.cleared, 1u);
    EXPECT_TRUE(r.Notice().empty());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(Installed(inst.dir.path()), installed);
}

// A removal cut off half-way leaves a folder that is still known as a scratch folder, so the
// next start finishes it.
TEST(Placement, AScratchFolderWhoseRemovalStoppedHalfWayIsFinishedAtTheNextStart) {
    TempDir dir;
    fs::path left;
    {
        unpack::ScratchFolder scratch(dir.path(), "test");
        for (const char* name : {"new/a/1", "new/b/2", "new/c/3", "kept/4"}) WriteFile(scratch.path() / name, "x");
        scratch.Keep();
        left = scratch.path();
    }
    {
        Unwritable stuck(left / "new/b");
        if (!stuck.ok()) GTEST_SKIP() << "no folder can be made unwritable here";
        unpack::RemoveTree(left);
        ASSERT_TRUE(fs::exists(left / "new/b/2"));
        EXPECT_TRUE(unpack::IsScratchFolder(left));
    }
    const unpack::Recovery r = unpack::RecoverInterrupted(dir.path().string());
    EXPECT_EQ(r.cleared, 1u);
    EXPECT_FALSE(fs::exists(left));
}

TEST(Placement, ADamagedJournalIsToldOnceAndNeverApplied) {
    // Each damage made to the journal a kill left; the start that finds it must not throw,
    // must not put back a part of the moves, and must not lose the replaced files.
    // The first file record's inode.
    const auto replaceNumber = [](std::string j, const std::string& with) {
        size_t field = j.find("\nF\t");
        for (int tab = 0; tab < 4; ++tab) field = j.find('\t', field + 1);
        return j.replace(field + 1, j.find('\t', field + 1) - field - 1, with);
    };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        const char* cause;
    } cases[] = {
        {"cut in a line", [](const std::string& j) { return j.substr(0, j.size() - 7); }, "it is cut short"},
        {"a move's line taken out, its end line kept",
         [](const std::string& j) {
             const size_t line = j.find("\nF\t", j.find("\nF\t") + 1) + 1;
             return std::string(j).erase(line, j.find('\n', line) + 1 - line);
         },
         "it is cut short"},
        {"cut at a line end", [](const std::string& j) { return j.substr(0, j.find("\nF\t") + 1); }, "it is cut short"},
        {"cut in its first line", [](const std::string& j) { return j.substr(0, 6); }, "does not begin as a journal does"},
        {"empty", [](const std::string&) { return std::string(); }, "it is empty"},
        {"garbage", [](const std::string&) { return std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe", 14); },
         "does not begin as a journal does"},
        {"an overlong number", [&](const std::string& j) { return replaceNumber(j, "123456789012345678901234567890"); },
         "holds a path or a number that is not one"},
        {"a signed number", [&](const std::string& j) { return replaceNumber(j, "-1"); },
         "holds a path or a number that is not one"},
        {"a bad escape", [](const std::string& j) {
             std::string d = j;
             return d.insert(d.find("\nF\t") + 3, "%zz");
         }, "holds a path or a number that is not one"},
        {"a line that is no record", [](const std::string& j) {
             std::string d = j;
             return d.insert(d.find('\n') + 1, "X\tsomething\n");
         }, "line 2 is not a record of a move"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        KilledAt(inst, 6);
        const fs::path scratch = ScratchFolderIn(inst.dir.path());
        ASSERT_FALSE(scratch.empty());
        WriteFile(scratch / "journal", c.damage(ReadFile(scratch / "journal")));
        const auto killed = Installed(inst.dir.path());
        const auto keptFiles = Snapshot(scratch / "kept");

        unpack::Recovery first;
        ASSERT_NO_THROW(first = unpack::RecoverInterrupted(inst.dir.path().string()));
        ASSERT_EQ(first.problems.size(), 1u);
        const std::string& what = first.problems[0];
        EXPECT_NE(what.find("\"" + (scratch / "journal").string() + "\" is damaged"), std::string::npos) << what;
        EXPECT_NE(what.find(c.cause), std::string::npos) << what;
        EXPECT_NE(what.find("set aside as \"journal.damaged\""), std::string::npos) << what;
        EXPECT_EQ(first.cleared, 0u);
        EXPECT_EQ(Installed(inst.dir.path()), killed);  // nothing of it applied
        // Kept for a repair by hand: the replaced files, and the journal under a name that says so.
        EXPECT_EQ(Snapshot(scratch / "kept"), keptFiles);
        EXPECT_TRUE(fs::exists(scratch / "journal.damaged"));
        EXPECT_FALSE(fs::exists(scratch / "journal"));

        // Told once: later starts leave the folder alone and say nothing.
        const unpack::Recovery second = unpack::RecoverInterrupted(inst.dir.path().string());
        EXPECT_TRUE(second.problems.empty()) << second.Message();
        EXPECT_EQ(second.cleared, 0u);
        EXPECT_TRUE(fs::exists(scratch / "journal.damaged"));
        EXPECT_EQ(Installed(inst.dir.path()), killed);
    }
}

// A folder named like a scratch folder that no unpack of this build made: carried by an archive
// that an earlier build installed, made by a hand, or left by an earlier build. Nothing in it is
// applied or removed, no start tells of it, and it keeps no update out.
TEST(Placement, AFolderNamedLikeAScratchFolderThatNoUnpackMarkedIsLeftAlone) {
    // Well formed: were it read, it would remove the installation's empty folder.
    const auto journal = [](const fs::path& dir, const char* header = "unpack journal 3") {
        return std::string(header) + "\nD\t" + (dir / "docs/emptyfolder").string() + "\t0\nE\t1\n";
    };
    const struct {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& folder)> make;
    } cases[] = {
        {"a garbage journal", [](const fs::path&, const fs::path& f) { WriteFile(f / "journal", "garbage"); }},
        {"a valid-looking journal", [&](const fs::path& dir, const fs::path& f) { WriteFile(f / "journal", journal(dir)); }},
        {"a valid-looking journal of an earlier build",
         [&](const fs::path& dir, const fs::path& f) { WriteFile(f / "journal", journal(dir, "unpack journal 2")); }},
        {"a journal of an earlier build, without its end line",
         [&](const fs::path& dir, const fs::path& f) {
             WriteFile(f / "journal", "unpack journal 1\nD\t" + (dir / "docs/emptyfolder").string() + "\t0\n");
         }},
        {"files as an extraction leaves them", [](const fs::path&, const fs::path& f) { WriteFile(f / "new/docs/x", "x"); }},
        {"a mark naming another folder",
         [&](const fs::path& dir, const fs::path& f) {
             WriteFile(f / "journal", journal(dir));
             WriteFile(f / "identity", "unpack scratch folder 12345\n");
         }},
        {"a copy of a scratch folder an unpack marked",
         [&](const fs::path& dir, const fs::path& f) {
             TempDir other;
             const fs::path made = testsupport::UnpackKilledWhileExtracting(other.path(), {{"docs/x", "x"}});
             ASSERT_FALSE(made.empty());
             fs::copy(made, f, fs::copy_options::recursive);
             WriteFile(f / "journal", journal(dir));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        fs::create_directories(inst.dir / "docs/emptyfolder");
        ASSERT_NO_FATAL_FAILURE(c.make(inst.dir.path(), inst.dir / ".unpack-1-0"));
        const auto before = Snapshot(inst.dir.path());
        EXPECT_FALSE(unpack::InterruptedUpdatesIn(inst.dir.path().string()));
        const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
        EXPECT_EQ(r.cleared, 0u);
        EXPECT_TRUE(r.problems.empty()) << r.Message();
        EXPECT_TRUE(r.Notice().empty());
        EXPECT_EQ(Snapshot(inst.dir.path()), before);
        EXPECT_TRUE(unpack::UpdateInTheWay(inst.dir.path().string()).empty());
        Seams seams(Install::Update());
        unpack::UnpackArchive(inst.archive, inst.dir.path().string());
        EXPECT_EQ(ReadFile(inst.dir / "docs/b.doc"), "new b");
        EXPECT_TRUE(fs::exists(inst.dir / "docs/emptyfolder"));
    }
}

TEST(Placement, AMoveTheNextStartCannotPutBackIsToldWithItsFileAndCause) {
    Install inst;
    const auto before = Snapshot(inst.dir.path());
    KilledAt(inst, 8);  // the replaced files in docs are among the moves made
    ASSERT_NE(Installed(inst.dir.path()), before);
    {
        Unwritable locked(inst.dir / "docs");
        if (!locked.ok()) GTEST_SKIP() << "no folder can be made unwritable here";
        const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
        EXPECT_EQ(r.cleared, 0u);
        ASSERT_EQ(r.problems.size(), 1u);
        const std::string& what = r.problems[0];
        EXPECT_NE(what.find("could not be undone: \"" + (inst.dir / "docs").string() + "/"), std::string::npos) << what;
        const bool cause = what.find("could not be put back. Operation not permitted.") != std::string::npos ||
                           what.find("could not be put back. Permission denied.") != std::string::npos;
        EXPECT_TRUE(cause) << what;
        EXPECT_NE(what.find("The next start tries again."), std::string::npos) << what;
        EXPECT_TRUE(fs::exists(ScratchFolderIn(inst.dir.path()) / "journal"));
    }
    // Once the folder can be written again, the next start finishes it.
    const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
    EXPECT_TRUE(r.problems.empty()) << r.Message();
    EXPECT_EQ(r.cleared, 1u);
    EXPECT_EQ(Snapshot(inst.dir.path()), before);
}

TEST(Placement, ACopyAKillCutOffIsRemovedAtTheNextStart) {
    // A folder of the installation on a file system of its own: files go into it by copying.
    TempDir dir;
    Mounted docs(dir / "docs");
    if (!docs.ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
    WriteFile(dir / "docs/a.doc", "old a");
    WriteFile(dir / "docs/big.doc", "old big");
    WriteFile(dir / "docs.zip", "stands for an archive");
    const auto before = Snapshot(dir.path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file-size limit ends the process in the middle of the copy of big.doc.
        Seams seams({{"docs/a.doc", "new a"}, {"docs/big.doc", std::string(256 * 1024, 'b')}},
                    [](size_t, const fs::path& target) {
                        if (target.filename() == "big.doc") {
                            const struct rlimit none{0, 0};
                            ::setrlimit(RLIMIT_CORE, &none);
                            const struct rlimit small{64 * 1024, 64 * 1024};
                            ::signal(SIGXFSZ, SIG_DFL);
                            ::setrlimit(RLIMIT_FSIZE, &small);
                        }
                        return 0;
                    });
        try {
            unpack::UnpackArchive((dir / "docs.zip").string(), dir.path().string());
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::set<std::string> leftovers;
    for (const auto& e : fs::directory_iterator(dir / "docs"))
        if (e.path().filename().string().starts_with(".big.doc.unpack-")) leftovers.insert(e.path().filename());
    ASSERT_EQ(leftovers.size(), 1u);

    // Beside it: a copy a running unpack is still writing, and files that are not such copies.
    WriteFile(dir / "docs/.a.doc.unpack-0123456789ab", "being copied");
    const int running = ::open((dir / "docs/.a.doc.unpack-0123456789ab").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    const std::map<std::string, std::string> others = {{".big.doc.unpack-mine", "the user's"},
                                                       {".c.doc.unpack-0123456789ab", "not a target"},
                                                       {"notes.unpack-0123456789ab", "the user's"}};
    for (const auto& [name, bytes] : others) WriteFile(dir / "docs" / name, bytes);

    const unpack::Recovery r = unpack::RecoverInterrupted(dir.path().string());
    ::close(running);
    EXPECT_TRUE(r.problems.empty()) << r.Message();
    EXPECT_EQ(r.cleared, 1u);
    auto after = Snapshot(dir.path());
    EXPECT_EQ(after.erase("docs/.a.doc.unpack-0123456789ab"), 1u);
    for (const auto& [name, bytes] : others) EXPECT_EQ(after.erase("docs/" + name), 1u) << name;
    EXPECT_EQ(after, before);  // the cut-off copy is gone, the installation as it was
}

TEST(Placement, AJournalNamingAFileOutsideTheInstallationLeavesItAlone) {
    // Hand-edited journals of a kill: one removes the outside file as a file the update added,
    // the other puts another outside file over it as the file the update replaced.
    TempDir elsewhere;
    const struct {
        const char* name;
        std::function<std::string(const std::string& journal, ino_t victim)> edit;
    } cases[] = {
        {"removed as a new file", [&](const std::string& j, ino_t victim) {
             return std::string(j).insert(j.find("\nE\t") + 1, "F\t" + (elsewhere / "victim.txt").string() + "\t" +
                                                                   (elsewhere / "victim.txt").string() + "\t" +
                                                                   (elsewhere / "kept").string() + "\t" +
                                                                   std::to_string(victim) + "\t0\t0\t0\t0\n");
         }},
        {"overwritten as a replaced file", [&](const std::string& j, ino_t) {
             const size_t line = j.find("\nF\t") + 3;
             return std::string(j).replace(line, j.find('\t', line) - line, (elsewhere / "victim.txt").string());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install inst;
        KilledAt(inst, 6);
        WriteFile(elsewhere / "victim.txt", "not the installation's");
        WriteFile(elsewhere / "kept", "another outside file");
        struct stat victim{};
        ::stat((elsewhere / "victim.txt").c_str(), &victim);
        const fs::path journal = ScratchFolderIn(inst.dir.path()) / "journal";
        std::string j = c.edit(ReadFile(journal), victim.st_ino);
        // The count in the end line still matches, as a careful editor would keep it.
        const size_t records = static_cast<size_t>(std::count(j.begin(), j.end(), '\n')) - 2;
        j.replace(j.rfind("E\t"), std::string::npos, "E\t" + std::to_string(records) + "\n");
        WriteFile(journal, j);
        const auto killed = Installed(inst.dir.path());

        const unpack::Recovery first = unpack::RecoverInterrupted(inst.dir.path().string());
        ASSERT_EQ(first.problems.size(), 1u);
        EXPECT_NE(first.problems[0].find("is damaged: it names \"" + (elsewhere / "victim.txt").string() +
                                         "\", which lies outside the installation"),
                  std::string::npos)
            << first.problems[0];
        EXPECT_EQ(ReadFile(elsewhere / "victim.txt"), "not the installation's");
        EXPECT_EQ(ReadFile(elsewhere / "kept"), "another outside file");
        EXPECT_EQ(Installed(inst.dir.path()), killed);
        EXPECT_TRUE(unpack::RecoverInterrupted(inst.dir.path().string()).problems.empty());  // told once
    }
}

TEST(Placement, AnUpdateWhileAnotherIsBeingPutInPlaceIsRefused) {
    Install inst;
    KilledAt(inst, 3);
    // Its owner still runs: it holds the scratch folder's lock.
    const int owner = ::open(ScratchFolderIn(inst.dir.path()).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(owner, LOCK_EX), 0);
    const auto moving = Installed(inst.dir.path());
    Seams seams(Install::Update());
    EXPECT_EQ(unpack::UpdateInTheWay(inst.dir.path().string()), "another update is being put in place");
    EXPECT_EQ(unpacktest::UnpackFailure(inst.archive, inst.dir.path().string()),
              "The archive \"docs.zip\" was not unpacked: another update is being put in place.");
    EXPECT_EQ(Installed(inst.dir.path()), moving);
    ::close(owner);
    EXPECT_EQ(unpack::UpdateInTheWay(inst.dir.path().string()), "an interrupted update is to be undone at the next start");
}

// A file the killed update had moved is edited in place (its inode kept) before the next start:
// putting the old file back would lose the edit, so the journal is not applied.
TEST(Placement, AFileEditedInPlaceAfterAKillKeepsItsEdit) {
    const auto name = [](int i) { return "docs/f" + std::to_string(1000 + i) + ".txt"; };
    std::map<std::string, std::string> old, update;
    for (int i = 0; i < 150; ++i) old[name(i)] = "old " + std::to_string(i) + "\n";
    for (int i = 0; i < 300; ++i) update[name(i)] = "new " + std::to_string(i) + "\n";
    const struct {
        const char* name;
        bool replaced;  // a file the update replaced, or one it added
        std::function<void(const fs::path&)> edit;
        const char* says = "has changed since the update was interrupted";
    } cases[] = {
        {"a line appended to a replaced file", true,
         [](const fs::path& p) { std::ofstream(p, std::ios::app) << "the user's line\n"; }},
        {"a line appended to an added file", false,
         [](const fs::path& p) { std::ofstream(p, std::ios::app) << "the user's line\n"; }},
        {"a replaced file rewritten to its own size", true,
         [](const fs::path& p) {
             std::string bytes = ReadFile(p);
             bytes[0] = 'N';
             std::ofstream(p, std::ios::in | std::ios::out) << bytes;
         }},
        {"a replaced file truncated", true, [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"an added file made executable", false,
         [](const fs::path& p) { fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add); }},
        {"a replaced file saved by an editor as a new file", true,
         [](const fs::path& p) {
             WriteFile(p.parent_path() / ".edit.swp", ReadFile(p) + "the user's line\n");
             fs::rename(p.parent_path() / ".edit.swp", p);
         }},
        // Putting the old file back would undo the removal.
        {"a replaced file removed", true, [](const fs::path& p) { fs::remove(p); },
         "was removed since the update was interrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unpacktest::SmallInstallation inst(old);
        ASSERT_TRUE(testsupport::UnpackKilledAt(inst.archive, inst.dir.path(), 150, unpacktest::Writes(update)));
        std::string edited;
        for (int i = c.replaced ? 0 : 150; i < (c.replaced ? 150 : 300) && edited.empty(); ++i)
            if (ReadFile(inst.dir / name(i)) == update[name(i)]) edited = name(i);
        ASSERT_FALSE(edited.empty()) << "no such file was moved before the kill";
        c.edit(inst.dir / edited);
        const bool removed = !fs::exists(inst.dir / edited);
        const std::string edit = removed ? "" : ReadFile(inst.dir / edited);
        const auto editedMode = fs::status(inst.dir / edited).permissions();
        const auto killed = Installed(inst.dir.path());

        const unpack::Recovery first = unpack::RecoverInterrupted(inst.dir.path().string());
        ASSERT_EQ(first.problems.size(), 1u);
        EXPECT_NE(first.problems[0].find("is damaged: it no longer matches the installation: \"" + edited + "\" " +
                                         c.says + ". None of it was applied."),
                  std::string::npos)
            << first.problems[0];
        EXPECT_TRUE(first.Notice().empty());
        EXPECT_EQ(removed ? "" : ReadFile(inst.dir / edited), edit);
        EXPECT_EQ(Installed(inst.dir.path()), killed);
        EXPECT_TRUE(fs::exists(ScratchFolderIn(inst.dir.path()) / "journal.damaged"));
        // Told once.
        const unpack::Recovery second = unpack::RecoverInterrupted(inst.dir.path().string());
        EXPECT_TRUE(second.problems.empty()) << second.Message();
        EXPECT_TRUE(second.Notice().empty());
        EXPECT_EQ(removed ? "" : ReadFile(inst.dir / edited), edit);
        EXPECT_EQ(fs::status(inst.dir / edited).permissions(), editedMode);
    }
}

// A file the killed update had not reached yet, removed by a hand before the next start: the
// roll-back puts back what the update moved and leaves that file removed.
TEST(Placement, AFileRemovedBeforeTheUpdateReachedItStaysRemoved) {
    const auto name = [](int i) { return "docs/f" + std::to_string(1000 + i) + ".txt"; };
    std::map<std::string, std::string> old, update;
    for (int i = 0; i < 300; ++i) {
        old[name(i)] = "old " + std::to_string(i) + "\n";
        update[name(i)] = "new " + std::to_string(i) + "\n";
    }
    unpacktest::SmallInstallation inst(old);
    const auto before = Installed(inst.dir.path());
    ASSERT_TRUE(testsupport::UnpackKilledAt(inst.archive, inst.dir.path(), 150, unpacktest::Writes(update)));
    std::string removed;
    for (int i = 0; i < 300 && removed.empty(); ++i)
        if (ReadFile(inst.dir / name(i)) == old[name(i)]) removed = name(i);
    ASSERT_FALSE(removed.empty()) << "the update had reached every file";
    fs::remove(inst.dir / removed);

    const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
    EXPECT_TRUE(r.problems.empty()) << r.Message();
    EXPECT_EQ(r.Notice(), unpack::kUndoneNotice);
    auto expected = before;
    expected.erase(removed);
    EXPECT_EQ(Installed(inst.dir.path()), expected);
    EXPECT_FALSE(HasScratch(inst.dir.path()));
}

// A file changed between the start-up's check of the journal and the undo of its move (a hand
// at work while the roll-back runs) is left as it is, and the roll-back says it could not be
// put back.
TEST(Placement, TheUndoLeavesAFileChangedSinceItsCheck) {
    const struct {
        const char* name;
        bool replaced;
        bool remove;
        const char* why;
    } cases[] = {
        {"a replaced file edited", true, false, "It was changed after the update put it in place"},
        {"an added file edited", false, false, "It was changed after the update put it in place"},
        {"a replaced file removed", true, true, "It was removed after the update put it in place"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Install inst;
        KilledAt(inst, 8);
        const unpack::Journal::Contents c = unpack::Journal(ScratchFolderIn(inst.dir.path())).Load();
        ASSERT_EQ(c.state, unpack::Journal::State::Pending) << c.damage;
        std::optional<unpack::JournalRecord> moved;
        for (size_t i = 0; i < c.size() && !moved; ++i) {
            const unpack::JournalRecord r = c.Record(i);
            struct stat st;
            if (!r.folder && (r.oldIno != 0) == k.replaced && ::lstat(r.target.c_str(), &st) == 0 && st.st_ino == r.newIno)
                moved = r;
        }
        ASSERT_TRUE(moved);
        if (k.remove) fs::remove(moved->target);
        else std::ofstream(moved->target, std::ios::app) << "the user's line\n";
        const bool there = fs::exists(moved->target);
        const std::string edit = there ? ReadFile(moved->target) : "";
        unpack::UndoFailure failure;
        EXPECT_FALSE(unpack::UndoAll(c.size(), c.AllRecords(), &failure));
        EXPECT_EQ(failure.file, moved->target);
        EXPECT_EQ(failure.why, k.why);
        EXPECT_EQ(fs::exists(moved->target), there);
        EXPECT_EQ(there ? ReadFile(moved->target) : "", edit);
    }
}

// The road of a journal whose roll-back fails at a start, in one run with a new update.
TEST(Placement, APendingJournalKeepsEveryUpdateOutUntilItIsUndone) {
    Install inst;
    const auto before = Snapshot(inst.dir.path());
    KilledAt(inst, 8);
    {
        Unwritable locked(inst.dir / "docs");
        if (!locked.ok()) GTEST_SKIP() << "no folder can be made unwritable here";
        EXPECT_EQ(unpack::RecoverInterrupted(inst.dir.path().string()).problems.size(), 1u);
    }
    // The folder is writable again and the update is accepted in the same run: nothing moves.
    Seams seams(Install::Update());
    const auto pending = Installed(inst.dir.path());
    const std::string says =
        "The archive \"docs.zip\" was not unpacked: an interrupted update is to be undone at the next start.";
    EXPECT_EQ(unpacktest::UnpackFailure(inst.archive, inst.dir.path().string()), says);
    EXPECT_THROW(unpack::CheckArchive(inst.archive, inst.dir.path().string()), unpack::UnpackError);
    EXPECT_EQ(unpack::UpdateInTheWay(inst.dir.path().string()),
              "an interrupted update is to be undone at the next start");
    EXPECT_EQ(Installed(inst.dir.path()), pending);

    // The next start undoes it and says so; then the update installs whole.
    const unpack::Recovery r = unpack::RecoverInterrupted(inst.dir.path().string());
    EXPECT_EQ(r.Notice(), unpack::kUndoneNotice);
    EXPECT_EQ(Snapshot(inst.dir.path()), before);
    EXPECT_TRUE(unpack::UpdateInTheWay(inst.dir.path().string()).empty());
    unpack::UnpackArchive(inst.archive, inst.dir.path().string());
    for (const auto& [rel, bytes] : Install::Update()) EXPECT_EQ(ReadFile(inst.dir / rel), bytes) << rel;
    EXPECT_TRUE(unpack::RecoverInterrupted(inst.dir.path().string()).Notice().empty());
}

TEST(Placement, AJournalANewerInstallationNoLongerMatchesIsSetAsideNotApplied) {
    Install inst;
    KilledAt(inst, 8);
    const fs::path scratch = ScratchFolderIn(inst.dir.path());
    // Another update (by hand, or by a build that did not wait for the journal) installed over
    // the half-moved one: every file of it new.
    for (const auto& [rel, bytes] : Install::Update()) {
        WriteFile(inst.dir / (rel + ".newer"), "newer " + bytes);
        fs::rename(inst.dir / (rel + ".newer"), inst.dir / rel);
    }
    const auto newer = Installed(inst.dir.path());
    const unpack::Recovery first = unpack::RecoverInterrupted(inst.dir.path().string());
    ASSERT_EQ(first.problems.size(), 1u);
    EXPECT_NE(first.problems[0].find("is damaged: it no longer matches the installation: "), std::string::npos)
        << first.problems[0];
    EXPECT_TRUE(first.Notice().empty());
    EXPECT_EQ(Installed(inst.dir.path()), newer);  // nothing old put over it
    EXPECT_TRUE(fs::exists(scratch / "journal.damaged"));
    EXPECT_TRUE(unpack::RecoverInterrupted(inst.dir.path().string()).problems.empty());
    EXPECT_EQ(Installed(inst.dir.path()), newer);
}
