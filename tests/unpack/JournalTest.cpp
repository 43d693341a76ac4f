// Guards the journal of a move into place: what is written reads back whole (names with tabs,
// line ends and '%' included) in every state its moves and their undo pass through, and a
// journal that leads outside the installation or its scratch folder, or that the files on disk
// no longer match, is damaged and says how, without anything on disk being touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "Journal.h"
#include "TempDir.h"
#include "UnpackFixtures.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using unpack::Journal;
using unpack::JournalRecord;

namespace {

// lstat describes a link itself, not what it points to. A failed call leaves the zeroed struct, so
// a missing path reads as inode 0.
struct stat Stat(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st;
}

// An installation with a scratch folder as an unpack leaves it before its first move: a file
// that replaces docs/a.doc, a new file with an awkward name, and a new folder.
struct Scratch {
    TempDir dir;
    // The ".unpack-" prefix puts the scratch folder inside the installation, where unpacks make
    // theirs.
    fs::path scratch = dir / ".unpack-1-0";
    std::vector<JournalRecord> records;

    // Files are made before the records, because File reads their inodes, sizes and times from
    // disk.
    Scratch() {
        WriteFile(dir / "docs/a.doc", "old a");
        WriteFile(scratch / "new/docs/a.doc", "new a");
        WriteFile(scratch / "new/docs/b%\tc\n.doc", "new b");
        fs::create_directories(scratch / "kept");
        records.push_back(File("docs/a.doc", 0));
        records.push_back(File("docs/b%\tc\n.doc", 1));
        // A folder record with no extracted or kept path and zero inodes; the fields after these
        // get their defaults.
        records.push_back({true, dir / "fresh", {}, {}, 0, 0});
    }
    // Records the files as they are now. The target's inode is 0 when there is no target, which
    // marks a new file rather than a replaced one. The mask 07777 keeps permission and setuid,
    // setgid and sticky bits without the type. `index` picks the kept name, kept/0 or kept/1.
    JournalRecord File(const std::string& rel, int index) const {
        const fs::path target = dir / rel;
        const struct stat extracted = Stat(scratch / "new" / rel);
        return {false,
                target,
                scratch / "new" / rel,
                scratch / "kept" / std::to_string(index),
                extracted.st_ino,
                fs::exists(target) ? Stat(target).st_ino : 0,
                extracted.st_size,
                unpack::MtimeNs(extracted),
                static_cast<mode_t>(extracted.st_mode & 07777)};
    }
    // A new Journal reads the file again on each call, so each state is read from disk.
    Journal::Contents Load() const { return Journal(scratch).Load(); }
    // The first record's move as a swap, as the file system does it in one step.
    void SwapFirst() const {
        // Three renames, because a rename onto `target` would destroy the old file. Afterwards the
        // old file sits at `from` and the new one at `target`.
        const JournalRecord& r = records[0];
        fs::rename(r.target, scratch / "swap");
        fs::rename(r.from, r.target);
        fs::rename(scratch / "swap", r.from);
    }
};

bool SameRecords(const Journal::Contents& c, const std::vector<JournalRecord>& b) {
    std::vector<JournalRecord> a;
    // Sizes are compared before fields, so a short read-back fails instead of reading past the
    // end.
    for (size_t i = 0; i < c.size(); ++i) a.push_back(c.Record(i));
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].folder != b[i].folder || a[i].target != b[i].target || a[i].from != b[i].from ||
            a[i].kept != b[i].kept || a[i].newIno != b[i].newIno || a[i].oldIno != b[i].oldIno ||
            a[i].newSize != b[i].newSize || a[i].newMtimeNs != b[i].newMtimeNs || a[i].newMode != b[i].newMode)
            return false;
    return true;
}

}  // namespace

// The steps run in order, each building on the one before. Every state in between must still load
// as Pending with the same records.
TEST(Journal, WhatIsWrittenReadsBackInEveryStateOfItsMoves) {
    Scratch s;
    Journal(s.scratch).Write(s.records);
    const struct {
        const char* name;
        std::function<void()> step;
    } states[] = {
        {"before the first move", [] {}},
        {"the replaced file swapped into the scratch folder", [&] { s.SwapFirst(); }},
        {"the new file and folder in place", [&] {
             fs::rename(s.records[1].from, s.records[1].target);
             fs::create_directory(s.dir / "fresh");
         }},
        {"half put back", [&] {
             // Half put back: the new folder and the new file are gone, but the swap of docs/a.doc
             // remains.
             fs::remove(s.dir / "fresh");
             fs::remove(s.records[1].target);
         }},
        {"all put back", [&] { fs::rename(s.records[0].from, s.records[0].target); }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        state.step();
        const Journal::Contents c = s.Load();
        EXPECT_EQ(c.state, Journal::State::Pending) << c.damage;
        EXPECT_TRUE(SameRecords(c, s.records));
    }
    // Shows that the last step really did bring back the old contents.
    EXPECT_EQ(ReadFile(s.dir / "docs/a.doc"), "old a");

    // A replaced file the moves had not reached, removed by a hand: nothing of it is to be put back.
    Scratch r;
    Journal(r.scratch).Write(r.records);
    // The target of a record with a nonzero old inode is gone before its move. Nothing is lost by
    // that, so the journal stays Pending.
    fs::remove(r.records[0].target);
    const Journal::Contents c = r.Load();
    EXPECT_EQ(c.state, Journal::State::Pending) << c.damage;
}

// A kill may have left a journal of the build before, which recorded no permissions: it is read
// and applied as it was written.
TEST(Journal, AJournalThatLeadsOutsideItsInstallationIsDamaged) {
    TempDir elsewhere;
    WriteFile(elsewhere / "victim.txt", "not the installation's");
    const struct {
        const char* name;
        std::function<void(Scratch&, JournalRecord&)> edit;
        const char* where;
    } cases[] = {
        {"a target elsewhere", [&](Scratch&, JournalRecord& r) { r.target = elsewhere / "victim.txt"; }, "the installation"},
        {"a target climbing out",
         [&](Scratch& s, JournalRecord& r) { r.target = s.dir / "docs/../.." / elsewhere.path().filename() / "victim.txt"; },
         "the installation"},
        {"a target through a link out of the installation",
         [&](Scratch& s, JournalRecord& r) {
             // The path lies inside docs as text but leads outside through the link, so the check
             // must follow links.
             fs::create_directory_symlink(elsewhere.path(), s.dir / "docs/shelf");
             r.target = s.dir / "docs/shelf/victim.txt";
         },
         "the installation"},
        {"a target in the scratch folder", [](Scratch& s, JournalRecord& r) { r.target = s.scratch / "new/x"; },
         "the installation"},
        {"the scratch folder itself", [](Scratch& s, JournalRecord& r) { r.target = s.scratch; }, "the installation"},
        {"the installation itself", [](Scratch& s, JournalRecord& r) { r.target = s.dir / "docs/.."; }, "the installation"},
        {"the installation itself, by its name", [](Scratch& s, JournalRecord& r) { r.target = s.dir.path(); },
         "the installation"},
        {"an extracted file elsewhere", [&](Scratch&, JournalRecord& r) { r.from = elsewhere / "victim.txt"; },
         "its scratch folder"},
        {"a kept file in the installation", [](Scratch& s, JournalRecord& r) { r.kept = s.dir / "docs/a.doc"; },
         "its scratch folder"},
        {"a kept file that is the scratch folder itself", [](Scratch& s, JournalRecord& r) { r.kept = s.scratch; },
         "its scratch folder"},
        {"a kept file climbing out of the scratch folder",
         [](Scratch& s, JournalRecord& r) { r.kept = s.scratch / "kept/../../docs/a.doc"; }, "its scratch folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        // The edit is made after Scratch has read the disk, so only the written journal names the
        // outside path.
        c.edit(s, s.records[1]);
        Journal(s.scratch).Write(s.records);
        // Taken before Load, so the comparison shows that Load changed nothing on disk.
        const auto before = unpacktest::Snapshot(s.dir.path());
        const Journal::Contents j = s.Load();
        EXPECT_EQ(j.state, Journal::State::Damaged);
        EXPECT_NE(j.damage.find(std::string(", which lies outside ") + c.where), std::string::npos) << j.damage;
        // A damaged journal gives no records at all, so no part of it can be applied.
        EXPECT_EQ(j.size(), 0u);
        EXPECT_EQ(unpacktest::Snapshot(s.dir.path()), before);
    }
    EXPECT_EQ(ReadFile(elsewhere / "victim.txt"), "not the installation's");
}

TEST(Journal, AJournalTheFilesNoLongerMatchIsDamaged) {
    const struct {
        const char* name;
        std::function<void(Scratch&)> change;
        const char* says;
    } cases[] = {
        {"a replaced file replaced again by another update",
         [](Scratch& s) {
             s.SwapFirst();
             WriteFile(s.dir / "newer", "newer a");
             // A different file, with a different inode from the recorded new one, now takes the
             // target's place.
             fs::rename(s.dir / "newer", s.dir / "docs/a.doc");
         },
         "\"docs/a.doc\" has changed since the update was interrupted"},
        {"the replaced file gone after its move",
         [](Scratch& s) {
             s.SwapFirst();
             // The old file at `from` is gone, so there is nothing left to put back.
             fs::remove(s.records[0].from);
         },
         "the file that \"docs/a.doc\" replaced is gone from"},
        {"a replaced file edited in place after its move",
         [](Scratch& s) {
             s.SwapFirst();
             // Appending keeps the inode but changes the size and the time.
             std::ofstream(s.records[0].target, std::ios::app) << "a line of the user's\n";
         },
         "\"docs/a.doc\" has changed since the update was interrupted"},
        {"a new file rewritten in place to its own size after its move",
         [](Scratch& s) {
             fs::rename(s.records[1].from, s.records[1].target);
             // "NEW B" is as long as "new b", and in|out does not truncate. So only the nanosecond
             // time shows the change.
             std::ofstream(s.records[1].target, std::ios::in | std::ios::out) << "NEW B";
         },
         "has changed since the update was interrupted"},
        {"a new file whose permissions were changed after its move",
         [](Scratch& s) {
             fs::rename(s.records[1].from, s.records[1].target);
             // Only the mode differs here, which the recorded newMode catches.
             fs::permissions(s.records[1].target, fs::perms::owner_exec, fs::perm_options::add);
         },
         "has changed since the update was interrupted"},
        {"a replaced file saved by an editor as a new file after its move",
         [](Scratch& s) {
             s.SwapFirst();
             WriteFile(s.dir / "docs/.a.doc.swp", "new a, edited");
             fs::rename(s.dir / "docs/.a.doc.swp", s.records[0].target);
         },
         "\"docs/a.doc\" has changed since the update was interrupted"},
        {"a new file there before its move",
         [](Scratch& s) { WriteFile(s.records[1].target, "another update's"); }, "has changed since"},
        {"a file's target now a folder", [](Scratch& s) { fs::create_directories(s.records[1].target); },
         "is no longer a file"},
        {"a new folder holding a file the update did not put there",
         [](Scratch& s) { WriteFile(s.dir / "fresh/notes.txt", "the user's"); },
         "the folder \"fresh\" holds \"notes.txt\", which the update did not put there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        // Written before the change, so the journal holds the state from before it.
        Journal(s.scratch).Write(s.records);
        c.change(s);
        const auto before = unpacktest::Snapshot(s.dir.path());
        const Journal::Contents j = s.Load();
        EXPECT_EQ(j.state, Journal::State::Damaged);
        // Every mismatch gives this common start, followed by the detail of its case.
        EXPECT_NE(j.damage.find("it no longer matches the installation: "), std::string::npos) << j.damage;
        EXPECT_NE(j.damage.find(c.says), std::string::npos) << j.damage;
        EXPECT_EQ(unpacktest::Snapshot(s.dir.path()), before);
    }
}
