#include "UpdaterSteps.h"

#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "unpack/UnpackArchive.h"

namespace updater {
namespace {

// A program that an update brought new carries no execute permission when its archive was made
// on Windows, where there is none (a replaced one keeps its own). Whoever may read it may now run
// it. Where that cannot be done, the start says why.
void MakeExecutable(const std::filesystem::path& program) {
    struct stat st;
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    const mode_t runnable = mode | ((mode & 0444) >> 2);
    if (runnable != mode) ::chmod(program.c_str(), runnable);
}

}  // namespace

InstallLookup FindInstallDir(const platform::RegIniFile& regIni) {
    InstallLookup lookup;
    if (!regIni.KeyExists(kAppName)) return lookup;
    const std::string app = kAppName;
    if (!platform::FileExists(regIni.ReadString(app, "Full path", "C:\\" + app + "\\" + app))) {
        lookup.end = true;
        return lookup;
    }
    lookup.installDir = regIni.ReadString(app, "Path", "C:") + "\\";
    return lookup;
}

std::filesystem::path InstallFile(const std::string& installDir, std::string_view name) {
    return platform::ResolvePath(installDir + std::string(name));
}

bool UnpackProgramUpdate(const std::string& installDir) {
    const std::string archive = installDir + kArchiveName;
    if (!platform::FileExists(archive)) return false;
    unpack::UnpackArchive(archive, installDir);
    return true;
}

std::string GivenUpText(const std::string& error) {
    return error + "\n\nThe update was not installed; " + kAppName + " is started again as it was.";
}

RestartResult RestartViewer(const std::string& installDir) {
    RestartResult result;
    const std::string viewer = installDir + kViewerExecutable;
    if (!platform::FileExists(viewer)) return result;
    if (platform::IsModuleLoaded("CALC")) {
        result.step = RestartStep::Wait;
        return result;
    }
    // An empty installation directory leaves the current directory as it is.
    const std::filesystem::path dir = installDir.empty() ? std::filesystem::path() : platform::ResolvePath(installDir);
    const std::filesystem::path program = platform::ResolvePath(viewer);
    MakeExecutable(program);
    result.step =
        platform::StartProgram(program, dir, &result.error) ? RestartStep::Started : RestartStep::NotStarted;
    return result;
}

}  // namespace updater
