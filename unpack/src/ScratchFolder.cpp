#include "ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/Unicode.h"
#include "unpack/UnpackArchive.h"

namespace fs = std::filesystem;

namespace unpack {

namespace {

constexpr const char* kMarkName = "identity";

std::string MarkText(ino_t folderIno) { return "unpack scratch folder " + std::to_string(folderIno) + "\n"; }

// Writes the mark into the folder open as `fd`; 0 or the errno. It reaches the disk with the
// extracted files (one flush of the file system before the journal is written).
int WriteMark(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    const int mark = ::openat(fd, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0) return errno;
    const std::string text = MarkText(st.st_ino);
    int err = 0;
    platform::WriteAll(mark, text.data(), text.size(), &err);
    if (::close(mark) != 0 && !err) err = errno;
    return err;
}

}  // namespace

bool IsScratchName(std::string_view name) { return platform::FoldCaseUtf8(name).starts_with(kScratchPrefix); }

bool IsScratchFolder(const fs::path& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const int fd = ::open((folder / kMarkName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string expected = MarkText(st.st_ino);
    char text[64];
    struct stat mark;
    const ssize_t n = ::fstat(fd, &mark) == 0 && S_ISREG(mark.st_mode) ? ::read(fd, text, sizeof text) : -1;
    ::close(fd);
    return n == static_cast<ssize_t>(expected.size()) && expected.compare(0, expected.size(), text, n) == 0;
}

ScratchFolder::ScratchFolder(const fs::path& parent, const std::string& what) {
    static std::atomic<unsigned> counter{0};
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = parentFd < 0 ? errno : 0;
    for (int attempt = 0; !err && attempt < 100; ++attempt) {
        const std::string name =
            std::string(kScratchPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        if (::mkdirat(parentFd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            err = errno;
            break;
        }
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && platform::TakeOwnership(parentFd, name, fd) == 0) {
            if ((err = WriteMark(fd)) == 0) {
                fd_ = fd;
                path_ = parent / name;
                ::close(parentFd);
                return;
            }
            RemoveTree(parent / name);
            ::close(fd);
            break;
        }
        if (fd >= 0) ::close(fd);  // a clean-up of another instance took it: another name
    }
    if (parentFd >= 0) ::close(parentFd);
    throw UnpackError(what + ": no scratch folder can be made in \"" + platform::PathText(parent) + "\"." +
                      (err ? std::string(" ") + std::strerror(err) : std::string()));
}

ScratchFolder::~ScratchFolder() {
    if (!keep_) RemoveTree(path_);
    if (fd_ >= 0) ::close(fd_);
}

void RemoveTree(const fs::path& folder) {
    std::error_code ec;
    // Folders the extraction made read-only would keep their entries.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // A scratch folder's mark goes last: a kill half-way through the removal of a large update
    // leaves a folder the next start still knows as one, and removes.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != kMarkName) entries.push_back(it->path());
    bool all = true;
    for (const fs::path& e : entries)
        if (fs::remove_all(e, ec) == static_cast<std::uintmax_t>(-1) || ec) all = false;
    if (all) fs::remove_all(folder, ec);
}

}  // namespace unpack
