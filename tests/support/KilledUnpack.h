// An unpack killed half-way through its moves into place: it runs in a child process that a
// SIGKILL ends before move `killAt`, so the scratch folder and its journal stay as a kill
// leaves them, for the next start to undo.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "TempDir.h"
#include "unpack/UnpackArchive.h"

namespace testsupport {

// `extract` stands in for the extraction (nullptr: the archive library's). True when the child
// was killed there; false when the update has fewer moves or the child could not run.
inline bool UnpackKilledAt(const std::string& archive, const std::filesystem::path& dir, size_t killAt,
                           unpack::Extractor extract = nullptr) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (extract) unpack::SetExtractorForTesting(std::move(extract));
        unpack::SetMoveHookForTesting([killAt](size_t i, const std::filesystem::path&) {
            if (i == killAt) ::raise(SIGKILL);
            return 0;
        });
        try {
            unpack::UnpackArchive(archive, dir.string());
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The scratch folder an unpack left in `dir` (empty when there is none).
inline std::filesystem::path ScratchFolderIn(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".unpack-")) return e.path();
    return {};
}

// The scratch folder of an unpack into `dir` that extracted `files` (relative name, bytes) and
// was killed then: while it extracted (no journal yet), or before its first move (its journal
// written); empty when the child could not run.
inline std::filesystem::path UnpackKilledBeforeItsMoves(const std::filesystem::path& dir,
                                                        const std::map<std::string, std::string>& files,
                                                        bool whileExtracting = false) {
    const TempDir download;  // the archive stands outside the installation
    WriteFile(download / "docs.zip", "stands for an archive");
    const auto extract = [&files, whileExtracting](const std::filesystem::path&, const std::filesystem::path& folder) {
        for (const auto& [name, bytes] : files) WriteFile(folder / name, bytes);
        if (whileExtracting) ::raise(SIGKILL);
    };
    if (!UnpackKilledAt((download / "docs.zip").string(), dir, 0, extract)) return {};
    return ScratchFolderIn(dir);
}

inline std::filesystem::path UnpackKilledWhileExtracting(const std::filesystem::path& dir,
                                                         const std::map<std::string, std::string>& files) {
    return UnpackKilledBeforeItsMoves(dir, files, true);
}

}  // namespace testsupport
