// The journal of a move into place: written into the scratch folder before the first move, it
// says for each move what to put back when a move fails or the process is killed half-way. It
// is read whole or not at all, and applied only while every path in it lies inside the
// installation or its scratch folder and the files on disk are still as its moves left them;
// otherwise it is damaged and must not be applied.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace unpack {

// What the journal holds for one move; every path absolute.
struct JournalRecord {
    bool folder = false;
    std::string target;  // in the installation
    std::string from;    // a file's extracted copy, in the scratch folder
    std::string kept;    // where a replaced file is kept, in the scratch folder
    ino_t newIno = 0;    // of the extracted file
    ino_t oldIno = 0;    // of the replaced file or the kept folder; 0: there was none
    // The extracted file's size and modification time: a file edited in place after its move
    // keeps its inode, and only these tell that it is no longer what the move put there.
    off_t newSize = 0;
    int64_t newMtimeNs = 0;
    // The permissions the move gives the installed file (never 0: an installed file is always
    // readable and writable by its owner).
    mode_t newMode = 0;
};

// A file's modification time in nanoseconds, as a record holds it.
int64_t MtimeNs(const struct stat& st);

// Whether `target`, the file a record's move put in place (its inode), was changed since: a
// file edited in place keeps its inode but not its size, time or permissions.
bool ChangedSinceItsMove(const JournalRecord& r, const struct stat& target);

// The targets of a journal's records, held as hashes of their paths: a look-up for the names
// in a folder, without a copy of a hundred thousand paths. Two paths of one hash are so rare
// that what such a look-up could mistake for a target costs little: a file the update did not
// put in a folder it made is then not told, and the folder stays for it.
class TargetSet {
public:
    template <class Records>
    TargetSet(size_t count, const Records& records) {
        hashes_.reserve(count);
        for (size_t i = 0; i < count; ++i) hashes_.insert(Hash(records(i).target));
    }
    bool Has(std::string_view path) const { return hashes_.count(Hash(path)) != 0; }

private:
    static size_t Hash(std::string_view path) { return std::hash<std::string_view>{}(path); }
    std::unordered_set<size_t> hashes_;
};

class Journal {
public:
    // The journal of `scratch`, a scratch folder directly inside the installation.
    explicit Journal(std::filesystem::path scratch);

    const std::filesystem::path& path() const { return path_; }

    // Record `i` of a journal, made as it is written: an update's records are not held all at once.
    using Records = std::function<JournalRecord(size_t i)>;

    // Writes the journal of `count` records whole and flushed; throws std::exception with the reason.
    void Write(size_t count, const Records& records) const;
    void Write(const std::vector<JournalRecord>& records) const {
        Write(records.size(), [&](size_t i) { return records[i]; });
    }

    enum class State {
        None,      // no journal: nothing was begun, or all of it is done
        Pending,   // moves to put back
        Damaged,   // it must not be applied
        SetAside,  // a damaged one was set aside here before: the folder is left for a repair by hand
    };
    struct Contents {
        State state = State::None;
        std::string damage;  // when Damaged: how, for the user, without a full stop
        // When Pending, its records, each made when asked for: the journal of a large update is
        // held as its text, not as a hundred thousand records at once.
        size_t size() const { return lines.size(); }
        JournalRecord Record(size_t i) const;
        Records AllRecords() const {
            return [this](size_t i) { return Record(i); };
        }

        std::string text;
        std::vector<size_t> lines;  // where each record's line begins in text
    };
    // Reads the journal and checks it against the installation as it is now.
    Contents Load() const;

    // Whether a journal lies in `scratch`, whatever it holds; cheap, for a look before an unpack.
    static bool PresentIn(const std::filesystem::path& scratch);

    // Its moves are done or all put back: the journal goes.
    void Retire() const;
    // Renames a damaged journal to a name that says so ("journal.damaged", or with a number when
    // that is taken), where later starts leave it and its folder alone; 0 or the errno.
    int SetAside(std::filesystem::path& asidePath) const;

private:
    std::string CheckPaths(const Contents& c) const;
    std::string CheckDisk(const Contents& c) const;
    std::filesystem::path scratch_;
    std::filesystem::path path_;
};

}  // namespace unpack
