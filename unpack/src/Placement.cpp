#include "Placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "Journal.h"
#include "Moves.h"
#include "ScratchFolder.h"
#include "platform/CaseTwins.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/Unicode.h"
#include "unpack/UnpackArchive.h"

namespace fs = std::filesystem;

namespace unpack {

std::function<int(size_t, const fs::path&)>& MoveHook() {
    static std::function<int(size_t, const fs::path&)> hook;
    return hook;
}

namespace {

constexpr const char* kKept = "kept";

std::string Quoted(const std::string& rel) { return "\"" + rel + "\""; }

int Lstat(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0 ? 0 : errno; }

// A folder of the installation, read once: the names it had before the unpack, and what the
// plan puts there.
struct Folder {
    fs::path path;
    uint32_t index = 0;  // in Plan::folders
    bool exists = false;
    bool loaded = false;
    // What was there before is found by other spellings, and so are the folders the plan makes:
    // folders that differ only in case come together as they did where the tree was made.
    platform::CaseTwins names;
    std::unordered_set<std::string> before;         // there before the unpack
    std::unordered_set<std::string> incomingFiles;  // file names the archive brings here
    std::unordered_set<std::string> plannedFiles;
    std::unordered_set<std::string> claimed;  // earlier spellings taken by a file

    void Load() {
        if (loaded) return;
        loaded = true;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                names.Add(n, true);
                before.insert(n);
            }
            ::closedir(d);
        }
    }
    std::string FolderSpelling(const std::string& name) {
        Load();
        return names.Spelling(name);
    }
    // A file takes a spelling that was there before the unpack, unless the archive brings that
    // spelling itself or another of its files took it already. So two files of one update never
    // end up in one installed file.
    std::string FileSpelling(const std::string& name) {
        Load();
        const std::string spelling = names.Spelling(name, [&](const std::string& twin) {
            return !before.count(twin) || incomingFiles.count(twin) || claimed.count(twin);
        });
        if (spelling != name) claimed.insert(spelling);
        return spelling;
    }
};

// A name the programs give their temporary files beside a target (a copy into place, a partial
// download), in any case: a clean-up after a kill would take such a file for its own.
bool IsTemporaryOfTheSteps(const std::string& name) {
    const std::string folded = platform::FoldCaseUtf8(name);
    return IsCopyLeftoverName(folded) || platform::IsTemporaryName(folded, platform::kPartialDownloadMark);
}

// Matches the extracted tree with the installation, folders first (parents before their
// contents), so that every file's folder in the installation, and all the file names the
// archive brings into it, are known before any file name is matched.
class Planner {
public:
    Planner(const fs::path& base, std::string what) : what_(std::move(what)) {
        // Spelled as given (a ".." after a link is not the folder before the link), less its
        // trailing separators, since targets are made as folder + "/" + name.
        fs::path root = fs::absolute(base);
        while (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
        byRel_[""] = AddFolder(root, true);
    }

    Plan Run(const fs::path& extracted) {
        plan_.extracted = fs::absolute(extracted).string();
        WalkExtracted(extracted);
        for (const File& f : files_) PlanFile(f);
        files_ = {};  // not held through the moves
        CheckWritable();
        return std::move(plan_);
    }

private:
    struct File {
        std::string rel;
        Folder* parent;
    };

    Folder* AddFolder(const fs::path& path, bool exists) {
        auto& slot = folders_[path.string()];
        slot = std::make_unique<Folder>();
        slot->path = path;
        slot->index = static_cast<uint32_t>(plan_.folders.size());
        slot->exists = exists;
        slot->loaded = !exists;  // a folder still to be made has nothing in it
        plan_.folders.push_back(path.string());
        return slot.get();
    }

    void WalkExtracted(const fs::path& extracted) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(extracted, ec), end; it != end; it.increment(ec)) {
            if (ec) break;
            const fs::file_status st = it->symlink_status(ec);
            const fs::path rel = it->path().lexically_relative(extracted);
            const std::string relText = rel.generic_string();
            // Only files and folders: a link could point anywhere once it is in the installation.
            if (fs::is_symlink(st))
                throw UnpackError(what_ + ": it holds the link " + Quoted(relText) + ", which an update may not carry.");
            if (!fs::is_directory(st) && !fs::is_regular_file(st))
                throw UnpackError(what_ + ": it holds " + Quoted(relText) + ", which is neither a file nor a folder.");
            // Nothing the archive brings may be taken for the update step's own files later.
            const std::string name = rel.filename().string();
            if ((!rel.has_parent_path() && IsScratchName(name)) || IsTemporaryOfTheSteps(name))
                throw UnpackError(what_ + ": it holds " + Quoted(relText) + ", a name kept for the update step's own files.");
            Folder* parent = byRel_.at(rel.has_parent_path() ? rel.parent_path().generic_string() : "");
            if (fs::is_directory(st)) {
                PlanFolder(relText, parent, name);
            } else {
                parent->incomingFiles.insert(name);
                files_.push_back({relText, parent});
            }
        }
        if (ec) throw UnpackError(what_ + ". " + ec.message());
    }

    void PlanFolder(const std::string& rel, Folder* parent, const std::string& extractedName) {
        const std::string name = parent->FolderSpelling(extractedName);
        const fs::path target = parent->path / name;
        struct stat now{};
        const bool there = parent->exists && Lstat(target, now) == 0;
        if (there && !S_ISDIR(now.st_mode))
            throw UnpackError(what_ + ": " + Quoted(rel) + " is a folder in the archive but a file in the installation.");
        auto found = folders_.find(target.string());
        if (found == folders_.end()) {
            parent->names.Add(name, true);
            if (!there) written_.insert(parent);
            plan_.moves.push_back({rel, name, parent->index, true, there});
            byRel_[rel] = AddFolder(target, there);
        } else {
            byRel_[rel] = found->second.get();
        }
    }

    void PlanFile(const File& f) {
        Folder* parent = f.parent;
        const std::string name = parent->FileSpelling(fs::path(f.rel).filename().string());
        // Folders that differ only in case come together; two files of one name in them would
        // be one installed file, and one of them would be lost.
        if (!parent->plannedFiles.insert(name).second)
            throw UnpackError(what_ + ": it holds two files that would both be " +
                              Quoted(platform::PathText(parent->path / name)) + ".");
        Move m{f.rel, name, parent->index, false, false};
        const fs::path target = parent->path / name;
        struct stat now{};
        const bool there = parent->exists && Lstat(target, now) == 0;
        if (there && S_ISDIR(now.st_mode))
            throw UnpackError(what_ + ": " + Quoted(f.rel) + " is a file in the archive but a folder in the installation.");
        // The user's own files are never replaced, but one the installation lacks is installed.
        if (there && IsUserFile(f.rel)) {
            plan_.keptUserFiles.push_back(f.rel);
            return;
        }
        m.replaces = there;
        if (there) {
            // A file that nobody may replace (immutable, on a read-only file system); a file
            // without write permission is replaced as any other.
            const int err = ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
            if (err == EPERM || err == EROFS)
                throw UnpackError(what_ + ": " + Quoted(f.rel) + " cannot be replaced. " + std::strerror(err));
        }
        parent->names.Add(name, false);
        written_.insert(parent);
        plan_.moves.push_back(std::move(m));
        ++plan_.files;
    }

    // Every folder that gets a new name must let us write it, checked before anything moves.
    void CheckWritable() const {
        for (const Folder* f : written_) {
            if (!f->exists) continue;  // made by the move; its parent is in the list
            if (::faccessat(AT_FDCWD, f->path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
                throw UnpackError(what_ + ": the folder \"" + platform::PathText(f->path) + "\" cannot be written. " +
                                  std::strerror(errno));
        }
    }

    std::string what_;
    Plan plan_;
    std::map<std::string, std::unique_ptr<Folder>> folders_;  // by the target's path
    std::unordered_map<std::string, Folder*> byRel_;         // by the extracted folder's path
    std::unordered_set<Folder*> written_;                    // folders of the installation that receive entries
    std::vector<File> files_;
};

// What the journal records of a move's files as they are before it: the inodes of the target
// and of the extracted file, and the extracted file's size, time and the permissions the move
// gives it.
struct Stamp {
    ino_t newIno = 0, oldIno = 0;
    off_t newSize = 0;
    int64_t newMtimeNs = 0;
    mode_t newMode = 0;
};

// An installed file stays readable and writable by its owner, whatever mode the archive gave
// it (a catalog file nobody can read breaks the viewer). A replaced program keeps its execute
// permission: archives made on Windows carry none, and a program must still start.
mode_t InstalledMode(const struct stat& extracted, const Move& m, const std::string& target) {
    mode_t mode = (extracted.st_mode & 07777) | S_IRUSR | S_IWUSR;
    struct stat old;
    if (m.replaces && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode |= old.st_mode & 0111;
    return mode;
}

std::vector<Stamp> StampsOf(const Plan& plan) {
    std::vector<Stamp> stamps(plan.moves.size());
    for (size_t i = 0; i < plan.moves.size(); ++i) {
        const Move& m = plan.moves[i];
        Stamp& s = stamps[i];
        struct stat st{};
        const std::string target = plan.Target(m);
        if (m.replaces && Lstat(target, st) == 0) s.oldIno = st.st_ino;
        if (!m.isFolder && Lstat(plan.From(m), st) == 0) {
            s.newIno = st.st_ino;
            s.newSize = st.st_size;
            s.newMtimeNs = MtimeNs(st);
            s.newMode = InstalledMode(st, m, target);
        }
    }
    return stamps;
}

// The journal's record of move `i`, made when it is needed rather than held for every move.
JournalRecord RecordOf(const Plan& plan, size_t i, const Stamp& s, const std::string& keptDir) {
    const Move& m = plan.moves[i];
    JournalRecord r;
    r.folder = m.isFolder;
    r.target = plan.Target(m);
    r.oldIno = s.oldIno;
    if (!m.isFolder) {
        r.from = plan.From(m);
        r.kept = keptDir + "/" + std::to_string(i);
        r.newIno = s.newIno;
        r.newSize = s.newSize;
        r.newMtimeNs = s.newMtimeNs;
        r.newMode = s.newMode;
    }
    return r;
}

// The extracted data reaches the disk before any of it takes an installed file's place, and
// the journal before the first move, so a power cut or a kill leaves what to put back.
void WriteAheadOfTheMoves(const Journal& journal, size_t count, const Journal::Records& records,
                          const fs::path& scratch, const std::string& what) {
    const auto fail = [&](const std::string& why) { throw UnpackError(what + ": " + why); };
    if (const int err = platform::FlushFileSystem(scratch)) fail(std::string("the files cannot be written. ") + std::strerror(err));
    if (::mkdir((scratch / kKept).c_str(), 0700) != 0 && errno != EEXIST)
        fail(std::string("no room for the replaced files. ") + std::strerror(errno));
    try {
        journal.Write(count, records);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// One move into place; throws std::exception with the system's reason.
void PlaceOne(size_t index, const JournalRecord& r, const Move& m) {
    const auto hook = [&] {
        if (MoveHook())
            if (const int err = MoveHook()(index, r.target)) throw std::system_error(err, std::generic_category());
    };
    if (m.isFolder) {
        hook();
        if (!m.replaces && ::mkdir(r.target.c_str(), 0777) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category());
        return;
    }
    // The permissions the journal recorded for it (see InstalledMode).
    struct stat now;
    if (::stat(r.from.c_str(), &now) != 0) throw std::system_error(errno, std::generic_category());
    if (r.newMode && (now.st_mode & 07777) != r.newMode && ::chmod(r.from.c_str(), r.newMode) != 0)
        throw std::system_error(errno, std::generic_category());
    hook();
    if (r.oldIno) ReplaceKeeping(r);
    else MoveNew(r.from, r.target);
}

}  // namespace

Plan PlanPlacement(const fs::path& extracted, const fs::path& base, const std::string& what) {
    return Planner(base, what).Run(extracted);
}

void PlaceAll(const Plan& plan, const fs::path& scratch, const std::string& what,
              const std::function<void(size_t done, size_t total)>& progress, bool& kept) {
    kept = false;
    const std::vector<Stamp> stamps = StampsOf(plan);
    const std::string keptDir = fs::absolute(scratch / kKept).string();
    const Journal::Records records = [&](size_t i) { return RecordOf(plan, i, stamps[i], keptDir); };
    const size_t count = plan.moves.size();
    const Journal journal(scratch);
    WriteAheadOfTheMoves(journal, count, records, scratch, what);
    std::vector<bool> touched(plan.folders.size());
    for (size_t i = 0; i < count; ++i) {
        try {
            PlaceOne(i, records(i), plan.moves[i]);
        } catch (const std::exception& e) {
            // A move may fail after it took effect, so it is put back too; a file that took a new
            // file's name meanwhile is not the update's, and stays.
            const bool taken = dynamic_cast<const NameTaken*>(&e) != nullptr;
            UndoFailure failure;
            const bool back = UndoAll(taken ? i : i + 1, records, &failure);
            kept = !back;
            std::string text = Quoted(plan.moves[i].rel) + " could not be put in place. " +
                               (taken ? std::string("A file of that name was made there meanwhile") : e.what()) + ".";
            text += back ? " Nothing was changed."
                         : " " + Quoted(failure.file) + " could not be put back. " + failure.why +
                               "; the next start tries again.";
            throw UnpackError(what + ": " + text);
        }
        touched[plan.moves[i].folder] = true;
        if (progress) progress(i + 1, count);
    }
    // The new names reach the disk before the journal that could undo them goes.
    for (size_t f = 0; f < touched.size(); ++f)
        if (touched[f]) (void)platform::FlushFolder(plan.folders[f]);
    journal.Retire();
}

RollBackOutcome RollBack(const fs::path& scratch, std::string& why) {
    const Journal journal(scratch);
    const Journal::Contents contents = journal.Load();
    switch (contents.state) {
        case Journal::State::None: return RollBackOutcome::NothingBegun;
        case Journal::State::SetAside: return RollBackOutcome::KeptForRepair;
        case Journal::State::Damaged: why = contents.damage; return RollBackOutcome::DamagedJournal;
        case Journal::State::Pending: break;
    }
    // The copies a kill cut off go first: the folders the moves made are then empty again.
    RemoveCopyLeftovers(contents.size(), contents.AllRecords());
    UndoFailure failure;
    const bool back = UndoAll(contents.size(), contents.AllRecords(), &failure);
    if (!back) {
        why = Quoted(failure.file) + " could not be put back. " + failure.why + ".";
        return RollBackOutcome::NotPutBack;
    }
    journal.Retire();
    return RollBackOutcome::Done;
}

}  // namespace unpack
