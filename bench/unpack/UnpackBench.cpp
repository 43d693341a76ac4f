// The unpack step on many small files: an archive of N files of 1 KiB in one folder (10,000 by
// default, made by Info-ZIP zip -6) is unpacked into a fresh installation and over one that
// already holds every file. Our unpack is timed whole and by phase (extraction into the
// scratch folder; the plan, checks and moves into place; the removal of the scratch folder
// with the replaced files it kept), beside unzip, bsdtar and 7z
// extracting the same archive straight into a folder. Then the window unpacks it through the
// install chain while a 5 ms timer measures how late the window's event loop answers. Last,
// an update killed before its last move (7,655 moves by default) is undone at the next start:
// by the roll-back alone, and by the window, which starts while it runs, with the same timer
// measuring how late the window answers meanwhile.
// Then the memory per item: a data update of 100,000 empty files in one folder (an ordinary
// zip -r archive) unpacked by a process of its own, its time beside its peak resident memory;
// then the whole viewer, in a process of its own, installing that update through the install
// chain, and starting on an installation where the same update was killed before its last
// move (100,000 moves to put back): the viewer's peak beside its peak when idle, and the
// roll-back alone in a process of its own.
// Each figure: median, minimum and maximum over the rounds, with the load average beside.
//   bench_unpack [files] [rounds] [moves] [items]
//   bench_unpack --items [items] [rounds]   (the memory figures alone)
//   bench_unpack --unpack ARCHIVE DIR   (what the timed child of the memory figure runs)
//   bench_unpack --recover DIR          (the same for the roll-back alone)
//   bench_unpack --viewer-install|--viewer-rollback ARCHIVE ITEMS   (the viewer's children)
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ChildTime.h"
#include "EventLoopProbe.h"
#include "Installation.h"
#include "KilledUnpack.h"
#include "Spread.h"
#include "TForm1.h"
#include "ZipTool.h"
#include "unpack/UnpackArchive.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    f >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", a, b, c);
    return text;
}

struct Figures {
    std::vector<double> v;
    void Print(const char* what, const char* target = "") const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        std::printf("  %-34s median %8.1f ms  min %8.1f  max %8.1f   %s %s\n", what, s[s.size() / 2], s.front(),
                    s.back(), LoadAverage().c_str(), target);
    }
};

void MakeTree(const fs::path& root, size_t files, char fill) {
    std::string body(1024, fill);
    for (size_t i = 0; i < files; ++i) {
        std::ofstream f(root / "docs" / ("story " + std::to_string(i) + ".rtf"), std::ios::binary);
        body[0] = static_cast<char>('a' + i % 26);
        f << body;
    }
}

double TimeTool(const std::vector<std::string>& args, const fs::path& dir) {
    const auto start = Clock::now();
    if (testsupport::RunTool(args, dir) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return Ms(Clock::now() - start);
}

// A fresh installation, empty or holding an older copy of every file of the archive.
fs::path FreshInstallation(const fs::path& where, const std::string& name, size_t files, bool withOldFiles) {
    const fs::path dir = where / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    if (withOldFiles) MakeTree(dir, files, 'o');
    return dir;
}

// An archive of `files` new files of 1 KiB in docs/, made by zip -6.
fs::path MakeArchive(const fs::path& work, const std::string& name, size_t files) {
    const fs::path src = work / (name + ".src");
    fs::create_directories(src / "docs");
    MakeTree(src, files, 'n');
    const fs::path archive = work / name;
    if (testsupport::RunTool({"zip", "-q", "-r", "-6", archive.string(), "docs"}, src) != 0) {
        std::fprintf(stderr, "zip failed\n");
        std::exit(1);
    }
    return archive;
}

// The smallest installation the window starts in, without an automatic check.
void QuietOptions(const testsupport::Installation& inst) {
    inst.WriteMinimal();
    inst.Write("options.ini",
               "[Update]\r\nAutomatically check for updates of the database=0\r\n"
               "Automatically check for program updates=0\r\n");
}

// An installation the window starts in (no automatic check), holding an older copy of every
// file of `archive`, whose update a kill cut off before its last move: every move but that one
// is to be put back.
void KilledUpdate(const testsupport::Installation& inst, const fs::path& archive, size_t files) {
    QuietOptions(inst);
    fs::create_directories(inst.dir() / "docs");
    MakeTree(inst.dir(), files, 'o');
    fs::copy_file(archive, inst.dir() / "docs.zip");
    // The docs folder's own move comes first, then one a file.
    if (!testsupport::UnpackKilledAt((inst.dir() / "docs.zip").string(), inst.dir(), files)) {
        std::fprintf(stderr, "the update was not killed before its last move\n");
        std::exit(1);
    }
}

// Every file of the installation is its older copy again.
bool UndoneWhole(const testsupport::Installation& inst, size_t files) {
    for (size_t i = 0; i < files; ++i) {
        std::ifstream f(inst.dir() / "docs" / ("story " + std::to_string(i) + ".rtf"), std::ios::binary);
        std::string body;
        std::getline(f, body);
        if (body.size() != 1024 || body[1] != 'o') return false;
    }
    return true;
}

struct ChainRun {
    double ms = 0;
    bool installed = false;
    int gauge = 0, gaugeMax = 0;
};

// The window installs the archive through its install chain, as after its download; with a
// probe, a 5 ms timer measures meanwhile how late the window's event loop answers.
ChainRun WindowUnpacks(QApplication& app, const fs::path& archive, size_t files, viewerbench::EventLoopProbe* probe) {
    testsupport::Installation inst;
    QuietOptions(inst);
    fs::copy_file(archive, inst.dir() / "docs.zip");
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form.Working()) app.quit();
    });
    form.DocsUpdateFound();
    viewer::DownloadResult done;  // the archive copied above stands for its download
    done.name = "docs.zip";
    done.destFile = inst.dir() / "docs.zip";
    done.ok = true;
    const auto start = Clock::now();
    if (probe) probe->Start();
    watch.start();
    form.DownLoaderTerminate(done);
    QApplication::exec();
    ChainRun run;
    run.ms = Ms(Clock::now() - start);
    run.installed = fs::exists(inst.dir() / "docs" / ("story " + std::to_string(files - 1) + ".rtf"));
    run.gauge = form.Gauge2->value();
    run.gaugeMax = form.Gauge2->maximum();
    return run;
}

// Start-up after the killed update: the roll-back alone, then the window starting on it.
bool StartupRollBack(QApplication& app, const fs::path& work, size_t files, int rounds) {
    const fs::path archive = MakeArchive(work, "rollback.zip", files);
    std::printf("start-up after an update of %zu files killed before its last move (%zu moves to put back), %s:\n",
                files, files, LoadAverage().c_str());
    Figures alone, window, answer;
    bool whole = true;
    for (int r = 0; r < rounds; ++r) {
        {
            testsupport::Installation inst;
            KilledUpdate(inst, archive, files);
            const auto start = Clock::now();
            const unpack::Recovery recovery = unpack::RecoverInterrupted(inst.dir().string());
            alone.v.push_back(Ms(Clock::now() - start));
            whole = whole && recovery.Notice() == unpack::kUndoneNotice && UndoneWhole(inst, files);
        }
        testsupport::Installation inst;
        KilledUpdate(inst, archive, files);
        viewerbench::EventLoopProbe probe;
        QTimer watch;
        watch.setInterval(1);
        const auto start = Clock::now();
        TForm1 form;
        form.show();
        QCoreApplication::processEvents();  // its first paint, as in any start
        // Only while the roll-back runs: the rest of start-up follows on the window's thread.
        probe.Start([&] { return form.Working(); });
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!form.Working()) app.quit();
        });
        watch.start();
        QApplication::exec();
        window.v.push_back(Ms(Clock::now() - start));
        answer.v.push_back(probe.AnsweredWithinMs());
        whole = whole && UndoneWhole(inst, files) && form.ListBox8->count() == 2 &&
                form.Label15->text() == QStringLiteral("Status: ") + QString::fromUtf8(unpack::kUndoneNotice);
    }
    alone.Print("roll-back alone");
    window.Print("window: start-up to its end");
    answer.Print("window: answered within, meanwhile", "(target <= 100 ms)");
    if (!whole) std::printf("the update was NOT undone whole\n");
    return whole;
}

// A one-byte older copy of each of the archive's `items` empty files in `dir`, whose update is
// killed before its last move.
void KillItemsUpdate(const fs::path& dir, const fs::path& archive, size_t items) {
    fs::create_directories(dir / "docs");
    for (size_t i = 0; i < items; ++i) std::ofstream(dir / "docs" / ("story " + std::to_string(i) + ".rtf")) << 'o';
    fs::copy_file(archive, dir / "docs.zip", fs::copy_options::overwrite_existing);
    if (!testsupport::UnpackKilledAt((dir / "docs.zip").string(), dir, items)) {
        std::fprintf(stderr, "the update of %zu items was not killed before its last move\n", items);
        std::exit(1);
    }
}

// The process's peak resident memory so far, in MiB.
double PeakMiB() {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// The viewer idle in a fresh installation: its peak so far is what the figures are set against.
double IdleViewerPeak() {
    testsupport::Installation inst;
    QuietOptions(inst);
    TForm1 form;
    form.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    return PeakMiB();
}

// Children of the viewer figures: each prints "<idle MiB> <peak MiB> <ms> <ok>".
int ViewerInstalls(QApplication& app, const fs::path& archive, size_t items) {
    const double idle = IdleViewerPeak();
    const ChainRun run = WindowUnpacks(app, archive, items, nullptr);
    std::printf("%.1f %.1f %.1f %d\n", idle, PeakMiB(), run.ms, run.installed ? 1 : 0);
    return 0;
}

int ViewerRollsBack(QApplication& app, const fs::path& archive, size_t items) {
    const double idle = IdleViewerPeak();
    testsupport::Installation inst;
    QuietOptions(inst);
    KillItemsUpdate(inst.dir(), archive, items);  // in a child process: not in this one's peak
    const auto start = Clock::now();
    TForm1 form;
    form.show();
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form.Working()) app.quit();
    });
    watch.start();
    QApplication::exec();
    const double took = Ms(Clock::now() - start);
    const bool ok = form.Label15->text() == QStringLiteral("Status: ") + QString::fromUtf8(unpack::kUndoneNotice);
    std::printf("%.1f %.1f %.1f %d\n", idle, PeakMiB(), took, ok ? 1 : 0);
    return 0;
}

struct ViewerFigure {
    double idle = 0, peak = 0, ms = 0;
    bool ok = false;
};

ViewerFigure RunViewerChild(const std::vector<std::string>& args) {
    std::string command;
    for (const auto& a : args) command += "'" + a + "' ";
    ViewerFigure f;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        int ok = 0;
        f.ok = std::fscanf(p, "%lf %lf %lf %d", &f.idle, &f.peak, &f.ms, &ok) == 4 && ok == 1;
        f.ok = ::pclose(p) == 0 && f.ok;
    }
    return f;
}

// The unpack of many empty items, each run a process of its own (this program again, before
// it makes a window), so that its peak resident memory is the unpack's alone.
void ManyItems(const fs::path& work, size_t items, int rounds) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path src = work / "items.src";
    fs::create_directories(src / "docs");
    for (size_t i = 0; i < items; ++i) std::ofstream(src / "docs" / ("story " + std::to_string(i) + ".rtf"));
    const fs::path archive = work / "items.zip";
    if (testsupport::RunTool({"zip", "-q", "-r", archive.string(), "docs"}, src) != 0) {
        std::fprintf(stderr, "zip failed\n");
        std::exit(1);
    }
    fs::remove_all(src);
    std::printf("%zu empty files in one folder (%.1f MB archive), %d rounds, %s:\n", items,
                static_cast<double>(fs::file_size(archive)) / 1e6, rounds, LoadAverage().c_str());
    std::vector<double> seconds, peaks;
    for (int r = 0; r < rounds; ++r) {
        const fs::path dir = FreshInstallation(work, "items", 0, false);
        const benchsupport::Figure f = benchsupport::Time({self, "--unpack", archive.string(), dir.string()}, dir, true);
        if (!f.ok) {
            std::fprintf(stderr, "the unpack of %zu items failed\n", items);
            std::exit(1);
        }
        seconds.push_back(f.seconds * 1000);
        peaks.push_back(f.peakMiB);
        fs::remove_all(dir);
    }
    const benchsupport::Spread t = benchsupport::SpreadOf(seconds), m = benchsupport::SpreadOf(peaks);
    std::printf("  unpack step, whole                 median %8.1f ms  min %8.1f  max %8.1f   %s\n", t.median, t.min,
                t.max, LoadAverage().c_str());
    std::printf("  its peak resident memory           median %8.1f MiB min %8.1f  max %8.1f   (target < 100 MiB)\n",
                m.median, m.min, m.max);

    // The viewer installs the update through its install chain; the same update killed before
    // its last move is undone by the roll-back alone and by the viewer at its start.
    std::vector<double> installMs, installMore, idlePeaks, aloneMs, alonePeaks, rollMs, rollMore;
    bool whole = true;
    for (int r = 0; r < rounds; ++r) {
        const ViewerFigure install = RunViewerChild({self, "--viewer-install", archive.string(), std::to_string(items)});
        whole = whole && install.ok;
        installMs.push_back(install.ms);
        installMore.push_back(install.peak - install.idle);
        idlePeaks.push_back(install.idle);
        const ViewerFigure roll =
            RunViewerChild({self, "--viewer-rollback", archive.string(), std::to_string(items)});
        whole = whole && roll.ok;
        rollMs.push_back(roll.ms);
        rollMore.push_back(roll.peak - roll.idle);
        const fs::path dir = work / "killed";
        KillItemsUpdate(dir, archive, items);
        const benchsupport::Figure f = benchsupport::Time({self, "--recover", dir.string()}, dir, true);
        whole = whole && f.ok;
        aloneMs.push_back(f.seconds * 1000);
        alonePeaks.push_back(f.peakMiB);
        fs::remove_all(dir);
    }
    const auto print = [](const char* what, const std::vector<double>& v, const char* unit, const char* target) {
        const benchsupport::Spread s = benchsupport::SpreadOf(v);
        std::printf("  %-34s median %8.1f %-3s min %8.1f  max %8.1f   %s %s\n", what, s.median, unit, s.min, s.max,
                    LoadAverage().c_str(), target);
    };
    print("viewer idle, its peak", idlePeaks, "MiB", "");
    print("viewer installs it, time", installMs, "ms", "");
    print("  its peak above the idle viewer", installMore, "MiB", "(target well under 100 MiB)");
    print("roll-back of the killed update, time", aloneMs, "ms", "");
    print("  its peak resident memory", alonePeaks, "MiB", "");
    print("viewer starting on it, time", rollMs, "ms", "");
    print("  its peak above the idle viewer", rollMore, "MiB", "(target well under 100 MiB)");
    if (!whole) std::printf("an install or a roll-back did NOT end as it should\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--unpack") {
        try {
            unpack::UnpackArchive(argv[2], argv[3]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--recover") {
        const unpack::Recovery r = unpack::RecoverInterrupted(argv[2]);
        return r.Notice() == unpack::kUndoneNotice ? 0 : 1;
    }
    if (argc == 4 && (std::string(argv[1]) == "--viewer-install" || std::string(argv[1]) == "--viewer-rollback")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
        const size_t items = std::strtoul(argv[3], nullptr, 10);
        return std::string(argv[1]) == "--viewer-install" ? ViewerInstalls(app, argv[2], items)
                                                          : ViewerRollsBack(app, argv[2], items);
    }
    if (argc >= 2 && std::string(argv[1]) == "--items") {
        testsupport::TempDir work;
        ManyItems(work.path(), argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000, argc > 3 ? std::atoi(argv[3]) : 5);
        return 0;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const size_t rollBackFiles = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 7655;
    const size_t items = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100000;

    testsupport::TempDir work;
    const fs::path archive = MakeArchive(work.path(), "docs.zip", files);
    std::printf("%zu files of 1 KiB in one folder, %d rounds, %s\n", files, rounds, LoadAverage().c_str());

    for (const bool replace : {false, true}) {
        std::printf("%s\n", replace ? "over an installation that has every file:" : "into an installation without them:");
        Figures whole, extraction, placing, cleanup, unzip, bsdtar, sevenzip;
        for (int r = 0; r < rounds; ++r) {
            const fs::path dir = FreshInstallation(work.path(), "ours", files, replace);
            fs::copy_file(archive, dir / "docs.zip");
            Clock::time_point extracted{}, placed{};
            const auto start = Clock::now();
            unpack::UnpackArchive((dir / "docs.zip").string(), dir.string(), [&](int permille) {
                if (permille >= 900 && extracted == Clock::time_point{}) extracted = Clock::now();
                if (permille == 1000) placed = Clock::now();
            });
            const auto end = Clock::now();
            whole.v.push_back(Ms(end - start));
            extraction.v.push_back(Ms(extracted - start));
            placing.v.push_back(Ms(placed - extracted));
            cleanup.v.push_back(Ms(end - placed));

            const fs::path u = FreshInstallation(work.path(), "unzip", files, replace);
            unzip.v.push_back(TimeTool({"unzip", "-o", "-qq", archive.string(), "-d", u.string()}, u));
            const fs::path b = FreshInstallation(work.path(), "bsdtar", files, replace);
            bsdtar.v.push_back(TimeTool({"bsdtar", "-xf", archive.string(), "-C", b.string()}, b));
            const fs::path z = FreshInstallation(work.path(), "7z", files, replace);
            sevenzip.v.push_back(TimeTool({"7z", "x", "-y", "-bd", "-o" + z.string(), archive.string()}, z));
        }
        whole.Print("unpack step, whole");
        extraction.Print("  extraction into the scratch folder");
        placing.Print("  plan, checks, moves into place", "(target < 1000 ms)");
        cleanup.Print("  removal of the scratch folder");
        unzip.Print("unzip -o");
        bsdtar.Print("bsdtar -x");
        sevenzip.Print("7z x");
    }

    viewerbench::EventLoopProbe probe;
    const ChainRun run = WindowUnpacks(app, archive, files, &probe);
    std::printf("window: unpacked in %.1f ms (%s), gauge at %d of %d, %s\n", run.ms,
                run.installed ? "installed" : "NOT installed", run.gauge, run.gaugeMax, LoadAverage().c_str());
    probe.Print();
    const bool installed = run.installed;
    const bool undone = StartupRollBack(app, work.path(), rollBackFiles, rounds);
    ManyItems(work.path(), items, rounds);
    return installed && undone ? 0 : 1;
}
