// Measures the editor's commands on large documents against the bare text widget and the floor,
// and prints each figure beside theirs with the ratio.
#include "childrunner.h"
#include "programlaunch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace bench;

namespace {

// What a figure is compared with, and its own figure for the same work.
struct Reference
{
    const char* name;
    double value;
};

// Prints the label padded to 46 columns, the value and its unit, then for each reference its name,
// value and value divided by it. For example, 30 ms beside a bare widget at 15 ms prints ratio
// 2.00. A reference of 0 or less is left out, which is how a missing comparison is shown.
void report(const QString& what, double value, const char* unit,
    std::initializer_list<Reference> references = {})
{
    std::printf("%-46s %9.2f %s", qPrintable(what), value, unit);
    for (const Reference& reference : references) {
        if (reference.value > 0)
            std::printf("   %-11s %9.2f %s  ratio %6.2f", reference.name, reference.value, unit,
                value / reference.value);
    }
    std::printf("\n");
    // A later qFatal ends the process without flushing stdio, so each row is flushed as soon as it
    // is printed and is not lost.
    std::fflush(stdout);
}

const char* const Bare = "bare widget";
const char* const Floor = "floor";

// The scenarios --only chooses from, in the order a full run takes them.
const QStringList Scenarios { QStringLiteral("1mb"), QStringLiteral("10mb"), QStringLiteral("50mb"),
    QStringLiteral("lf"), QStringLiteral("search"), QStringLiteral("startup"),
    QStringLiteral("line"), QStringLiteral("tabline"), QStringLiteral("views"),
    QStringLiteral("idle"), QStringLiteral("bytes"), QStringLiteral("1gb"),
    QStringLiteral("launch"), QStringLiteral("4gb"), QStringLiteral("16gb") };

// The floor's open and, beside it, the best time of each of its parts.
void reportFloorParts(const QString& what, const Figures& floor)
{
    // Every one of these five names must be among the floor's figures, because at() does not
    // supply a default for a missing one.
    std::printf("%-46s %9.2f ms   read %.2f, decode %.2f, CR LF breaks %.2f, line index %.2f ms\n",
        qPrintable(what), floor.at("open"), floor.at("read"), floor.at("decode"),
        floor.at("breaks"), floor.at("index"));
    std::fflush(stdout);
}

// The text held as the file's bytes (not yet what Open uses): the file read and its chunks
// indexed, against `wc -l`, which reads the same bytes and finds their line feeds.
void reportByteIndex(const QString& size, const QString& path, double wc, double fileMegabytes)
{
    // The bytes scenario takes no kind and size 0. The file path is its only extra argument.
    const Figures bytes = bestInChildren(3, QStringLiteral("bytes"), QString(), 0, { path });
    const char* const Wc = "wc -l";
    report(size + "bytes: read", bytes.at("read"), "ms", { { Wc, wc } });
    report(size + "bytes: index, 1 thread", bytes.at("index1"), "ms", { { Wc, wc } });
    report(size + "bytes: index, 2 threads", bytes.at("index2"), "ms", { { Wc, wc } });
    // This sum adds two separate bests that may come from different runs, so it is a lower bound
    // and not one measured run.
    report(size + "bytes: read and index, 2 threads", bytes.at("read") + bytes.at("index2"), "ms",
        { { Wc, wc } });
    report(size + "bytes: read on demand and indexed, 2 threads", bytes.at("ondemandindex2"), "ms",
        { { Wc, wc } });
    report(size + "bytes: every chunk copied out of a mapping", bytes.at("mappedcopy"), "ms",
        { { Wc, wc } });
    report(size + "bytes: every chunk read with pread", bytes.at("preadcopy"), "ms",
        { { Wc, wc }, { "mapped copy", bytes.at("mappedcopy") } });
    report(size + "bytes: last 50 lines found and decoded", bytes.at("lastlines"), "ms");
    report(
        size + "bytes: peak memory", bytes.at("memory"), "MB", { { "the file", fileMegabytes } });
}

// The program started as a user starts it, with the file on its command line, until it is idle,
// beside `wc -l` of the same file and the same start without a file.
void reportLaunch(const QString& size, const QString& path, double wc, double fileMegabytes)
{
    // The same launch with no file on the command line is the reference that shows what the file
    // itself adds.
    const LaunchFigures empty = bestLaunchUntilIdle({}, 3);
    const LaunchFigures launched = bestLaunchUntilIdle({ path }, 3);
    report(size + QStringLiteral("launch to idle (%1)").arg(launched.platform), launched.untilIdle,
        "ms", { { "wc -l", wc }, { "no file", empty.untilIdle } });
    report(size + "launch to idle: processor time", launched.cpu, "ms",
        { { "wc -l", wc }, { "no file", empty.cpu } });
    report(size + "launch to idle: peak memory", launched.peakMegabytes, "MB",
        { { "the file", fileMegabytes } });
    // The same file held in memory, as files of up to 256 MiB are: what reading on demand saves.
    const LaunchFigures held = bestLaunchUntilIdle(
        { path }, 3, { QStringLiteral("QUILLET_READ_ON_DEMAND_OVER=1000000000000") });
    report(size + "launch to idle, held in memory", held.untilIdle, "ms",
        { { "wc -l", wc }, { "on demand", launched.untilIdle } });
    report(
        size + "held in memory: processor time", held.cpu, "ms", { { "on demand", launched.cpu } });
    report(size + "held in memory: peak memory", held.peakMegabytes, "MB",
        { { "the file", fileMegabytes } });
}

// The 1 GB file and the text held as its bytes, against `wc -l` and `cp` of the same file in the
// same run, each the best of three runs.
void reportHuge(qsizetype megabytes)
{
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
    writeRepeatedLines(path, megabytes, Breaks::CrLf);
    // The file's real size in Megabyte units is what the memory rows are set against.
    const double fileMegabytes = double(QFileInfo(path).size()) / double(Megabyte);
    // The first run brings the file into the page cache, as the editor will find it.
    const double wc
        = bestCommandMilliseconds(QStringLiteral("wc"), { QStringLiteral("-l"), path }, 3);
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.txt"));
    // Each run overwrites the same copy. The copy is removed before the editor runs, so it does
    // not hold disk space meanwhile.
    const double cp = bestCommandMilliseconds(QStringLiteral("cp"), { path, copy }, 3);
    QFile::remove(copy);
    const char* const Wc = "wc -l";
    // For example, 1000 MB prints as "1 GB lines: ".
    const QString size = QStringLiteral("%1 GB lines: ").arg(double(megabytes) / 1000.0);
    // The launch rows are measured first, before the scenario children read the same file.
    reportLaunch(size, path, wc, fileMegabytes);
    const Figures floor
        = bestInChildren(3, QStringLiteral("floor"), QStringLiteral("lines"), megabytes, { path });
    const Figures ours
        = bestInChildren(3, QStringLiteral("huge"), QStringLiteral("lines"), megabytes, { path });
    report(size + "first screen", ours.at("first-screen"), "ms", { { Wc, wc } });
    report(size + "open until idle", ours.at("open"), "ms",
        { { Wc, wc }, { Floor, floor.at("open") } });
    reportFloorParts(size + "the floor's open", floor);
    report(size + "peak memory after open", ours.at("memory"), "MB",
        { { "the file", fileMegabytes } });
    report(size + "typed character, painted", ours.at("key"), "ms");
    report(size + "Ctrl+End, painted", ours.at("ctrlend"), "ms");
    report(size + "save", ours.at("save"), "ms", { { "cp", cp } });
    report(size + "peak memory after save", ours.at("memory-end"), "MB",
        { { "the file", fileMegabytes } });
    reportByteIndex(size, path, wc, fileMegabytes);
}

// A file of several gigabytes in the editor, one run: held in memory when it fits comfortably,
// mapped beyond that. `wc -l` and `cp` of the same file are the floors; the files go afterwards.
void reportGigabytes(qsizetype megabytes)
{
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
    writeRepeatedLines(path, megabytes, Breaks::CrLf);
    const double fileMegabytes = double(QFileInfo(path).size()) / double(Megabyte);
    // Files of several gigabytes get fewer runs, with wc twice, cp once and the editor once,
    // because each run takes minutes.
    const double wc
        = bestCommandMilliseconds(QStringLiteral("wc"), { QStringLiteral("-l"), path }, 2);
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.txt"));
    const double cp = bestCommandMilliseconds(QStringLiteral("cp"), { path, copy }, 1);
    QFile::remove(copy);
    const char* const Wc = "wc -l";
    const QString size = QStringLiteral("%1 GB lines: ").arg(double(megabytes) / 1000.0);
    const Figures ours
        = bestInChildren(1, QStringLiteral("huge"), QStringLiteral("lines"), megabytes, { path });
    // The child's "mapped" figure decides the heading: any nonzero value means the file was read
    // on demand.
    std::printf("%s%s\n", qPrintable(size),
        ours.at("mapped") != 0 ? "read on demand (beyond comfortable memory)" : "held in memory");
    report(size + "first screen", ours.at("first-screen"), "ms", { { Wc, wc } });
    report(size + "open until idle", ours.at("open"), "ms", { { Wc, wc } });
    report(size + "peak memory after open", ours.at("memory"), "MB",
        { { "the file", fileMegabytes } });
    report(size + "anonymous memory after open", ours.at("anonymous"), "MB",
        { { "the file", fileMegabytes } });
    report(size + "typed character, painted", ours.at("key"), "ms");
    report(size + "Ctrl+End, painted", ours.at("ctrlend"), "ms");
    report(size + "save", ours.at("save"), "ms", { { "cp", cp } });
    report(size + "peak memory at the end", ours.at("memory-end"), "MB",
        { { "the file", fileMegabytes } });
}

// Rows whose figures not every child run reports, such as undo, the key pressed during a recovery
// copy, and cut and paste, are printed only when the editor's figures contain them. Every other
// name must be present, or at() fails.
void reportLines(qsizetype megabytes, const Measured& measured)
{
    const auto& [bare, floor, ours] = measured;
    const QString size = QStringLiteral("%1 MB lines: ").arg(megabytes);
    report(size + "open", ours.at("open"), "ms",
        { { Bare, bare.at("open") }, { Floor, floor.at("open") } });
    report(size + "first screen", ours.at("first-screen"), "ms", { { Bare, bare.at("open") } });
    reportFloorParts(size + "the floor's open", floor);
    report(size + "peak memory after open", ours.at("memory"), "MB",
        { { Bare, bare.at("memory") }, { Floor, floor.at("memory") } });
    report(size + "typed character", ours.at("key"), "ms", { { Bare, bare.at("key") } });
    report(size + "backspace", ours.at("backspace"), "ms", { { Bare, bare.at("backspace") } });
    report(size + "typed character, painted", ours.at("key-painted"), "ms",
        { { Bare, bare.at("key-painted") } });
    report(size + "backspace, painted", ours.at("backspace-painted"), "ms",
        { { Bare, bare.at("backspace-painted") } });
    if (ours.count("undo"))
        report(size + "undo after backspace", ours.at("undo"), "ms", { { Bare, bare.at("key") } });
    report(
        size + "Page Down, painted", ours.at("pagedown"), "ms", { { Bare, bare.at("pagedown") } });
    report(size + "scroll bar to the middle, painted", ours.at("scrollbar"), "ms",
        { { Bare, bare.at("scrollbar") } });
    report(size + "Ctrl+End, painted", ours.at("ctrlend"), "ms", { { Bare, bare.at("ctrlend") } });
    report(size + "Shift+Left, all selected, painted", ours.at("extend-all"), "ms",
        { { Bare, bare.at("extend-all") }, { "one line selected", ours.at("extend-line") } });
    const char* const Write = "write only";
    report(size + "save", ours.at("save"), "ms", { { Write, ours.at("save-floor") } });
    report(size + "recovery copy: typing waits", ours.at("recovery-pause"), "ms",
        { { Bare, bare.at("key") } });
    if (ours.count("recovery-key"))
        report(size + "recovery copy: key meanwhile", ours.at("recovery-key"), "ms",
            { { Bare, bare.at("key") } });
    report(size + "recovery copy: on the disk", ours.at("recovery-background"), "ms",
        { { Write, ours.at("save-floor") } });
    report(size + "recovery copy at a signal", ours.at("recovery-now"), "ms",
        { { Write, ours.at("save-floor") } });
    if (ours.count("cut")) {
        report(size + "cut of 1 MB", ours.at("cut"), "ms", { { Bare, bare.at("cut") } });
        report(size + "paste of 1 MB", ours.at("paste"), "ms", { { Bare, bare.at("paste") } });
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    // Children are this same executable started with "--child" as the first argument. They run one
    // scenario and exit with its result, and skip everything below.
    if (arguments.value(0) == QStringLiteral("--child"))
        return runScenario(arguments.mid(1));

    const bool quick = arguments.contains(QStringLiteral("--quick"));
    QStringList only;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--only")); at >= 0) {
        // A trailing --only with no list leaves `only` empty, and then every scenario counts as
        // wanted. Any name outside Scenarios ends the run with code 2 before anything is measured.
        only = arguments.value(at + 1).split(u',', Qt::SkipEmptyParts);
        for (const QString& name : only) {
            if (!Scenarios.contains(name)) {
                std::fprintf(stderr, "unknown scenario %s; the scenarios are %s\n",
                    qPrintable(name), qPrintable(Scenarios.join(u',')));
                return 2;
            }
        }
    }
    // With no --only list, wanted() is true for every scenario, while asked() further down is true
    // only for scenarios named explicitly. The heavy scenarios use asked(), so a plain full run
    // skips them.
    auto wanted = [&only](const char* scenario) {
        return only.isEmpty() || only.contains(QLatin1String(scenario));
    };

    // The text box's look is read once, up front, and every bare-widget child gets the same three
    // values.
    const QStringList look = boxLook();
    // --quick cuts the work to 1 MB and a single run of each child.
    const QList<qsizetype> sizes = quick ? QList<qsizetype> { 1 } : QList<qsizetype> { 1, 10, 50 };
    const int runs = quick ? 1 : 3;
    // Minutes of work and gigabytes of disk and memory: only when named.
    auto asked = [&only](const char* scenario) { return only.contains(QLatin1String(scenario)); };
    // The open of each size with CR LF lines, for the LF rows to compare with.
    std::map<qsizetype, double> crLfOpens;
    for (qsizetype megabytes : sizes) {
        // The scenario name is built from the size, e.g. "10mb".
        if (wanted(qPrintable(QStringLiteral("%1mb").arg(megabytes)))) {
            const Measured measured = bestOfRuns(runs, QStringLiteral("lines"), megabytes, look);
            // Each CR LF open is kept for the LF rows. When a size was not run, for example with
            // --only lf, the lookup below gives 0 and report() leaves that reference out.
            crLfOpens[megabytes] = measured.ours.at("open");
            reportLines(megabytes, measured);
        }
    }
    if (wanted("lf")) {
        // A file with LF breaks, as this desktop writes them: its breaks become the document's on
        // open and go back to LF on save. The save's floor is writing the same text with CR LF.
        for (const qsizetype megabytes :
            quick ? QList<qsizetype> { 1 } : QList<qsizetype> { 10, 50 }) {
            const auto [bare, floor, ours]
                = bestOfRuns(runs, QStringLiteral("lf"), megabytes, look);
            const QString size = QStringLiteral("%1 MB LF lines: ").arg(megabytes);
            report(size + "open", ours.at("open"), "ms",
                { { Bare, bare.at("open") }, { Floor, floor.at("open") },
                    { "CR LF lines", crLfOpens.count(megabytes) ? crLfOpens.at(megabytes) : 0 } });
            report(size + "peak memory after open", ours.at("memory"), "MB",
                { { Bare, bare.at("memory") }, { Floor, floor.at("memory") } });
            report(
                size + "save", ours.at("save"), "ms", { { "write only", ours.at("save-floor") } });
        }
    }
    // The byte-index rows use a fixed 200 MB LF file and are skipped under --quick.
    if (!quick && wanted("bytes")) {
        // The text held as the file's bytes on 200 MB of LF lines, quick enough for a full run.
        const QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
        writeRepeatedLines(path, 200, Breaks::Lf);
        const double wc
            = bestCommandMilliseconds(QStringLiteral("wc"), { QStringLiteral("-l"), path }, 3);
        reportByteIndex(QStringLiteral("200 MB LF lines: "), path, wc,
            double(QFileInfo(path).size()) / double(Megabyte));
    }
    // The checks below also require not being quick, so --quick combined with --only 1gb, launch,
    // 4gb or 16gb measures none of them.
    if (!quick && asked("1gb"))
        reportHuge(1000);
    if (!quick && asked("launch")) {
        // The launch rows of 1gb alone: a minute instead of several.
        const QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
        writeRepeatedLines(path, 1000, Breaks::CrLf);
        const double wc
            = bestCommandMilliseconds(QStringLiteral("wc"), { QStringLiteral("-l"), path }, 3);
        reportLaunch(QStringLiteral("1 GB lines: "), path, wc,
            double(QFileInfo(path).size()) / double(Megabyte));
    }
    if (!quick && asked("4gb"))
        reportGigabytes(4000);
    if (!quick && asked("16gb"))
        reportGigabytes(16000);
    if (wanted("search")) {
        const Figures search = runInChild(QStringLiteral("search"), QString(), 0);
        report("65,535 chars: find next to the end", search.at("find"), "ms",
            { { "indexOf", search.at("find-floor") } });
        // The match count comes back as a double and is printed through arg() into the label.
        report(QStringLiteral("65,535 chars: replace all (%1 matches)").arg(search.at("matches")),
            search.at("replaceall"), "ms", { { "one replace", search.at("replaceall-floor") } });
        report("65,535 chars: go to the last line", search.at("goto"), "ms");
        report("65,535 chars: select all", search.at("selectall"), "ms");
    }
    if (wanted("startup")) {
        // Start-up is short enough for a busy machine to skew one run, so the best of several
        // counts, the two taking turns.
        std::map<QString, std::vector<double>> startsBare;
        std::map<QString, std::vector<double>> startsOurs;
        // Bare and editor start-ups alternate, and each collects every run's figures by name. The
        // best of each list is taken below.
        for (int i = 0; i < (quick ? 1 : Repeats); ++i) {
            for (const auto& [name, value] :
                runInChild(QStringLiteral("startup"), QStringLiteral("bare"), 0))
                startsBare[name].push_back(value);
            for (const auto& [name, value] :
                runInChild(QStringLiteral("startup"), QStringLiteral("ours"), 0))
                startsOurs[name].push_back(value);
        }
        auto best = [](const std::vector<double>& values) {
            return *std::min_element(values.begin(), values.end());
        };
        report("start-up from launch to the window", best(startsOurs["launch"]), "ms",
            { { Bare, best(startsBare["launch"]) } });
        report("start-up, the window alone", best(startsOurs["startup"]), "ms",
            { { Bare, best(startsBare["startup"]) } });
    }
    // The single-line and tab-line scenarios always use 5 MB and are skipped under --quick.
    if (!quick && wanted("line")) {
        const auto [bare, floor, ours] = bestOfRuns(runs, QStringLiteral("line"), 5, look);
        report("5 MB single line: open", ours.at("open"), "ms",
            { { Bare, bare.at("open") }, { Floor, floor.at("open") } });
        reportFloorParts("5 MB single line: the floor's open", floor);
        report("5 MB single line: peak memory after open", ours.at("memory"), "MB",
            { { Bare, bare.at("memory") }, { Floor, floor.at("memory") } });
        report("5 MB single line: typed in the middle", ours.at("key"), "ms",
            { { Bare, bare.at("key") } });
        report("5 MB single line: typed at the start, painted", ours.at("key-start"), "ms",
            { { Bare, bare.at("key-start") } });
        report("5 MB single line: typed at the end, painted", ours.at("key-end"), "ms",
            { { Bare, bare.at("key-end") } });
    }
    if (!quick && wanted("tabline")) {
        const auto [bare, floor, ours] = bestOfRuns(runs, QStringLiteral("tabline"), 5, look);
        report("5 MB line with tabs: open", ours.at("open"), "ms",
            { { Bare, bare.at("open") }, { Floor, floor.at("open") } });
        report("5 MB line with tabs: typed in the middle", ours.at("key"), "ms",
            { { Bare, bare.at("key") } });
        report("5 MB line with tabs: typed at the start, painted", ours.at("key-start"), "ms",
            { { Bare, bare.at("key-start") } });
        report("5 MB line with tabs: typed at the end, painted", ours.at("key-end"), "ms",
            { { Bare, bare.at("key-end") } });
    }
    if (!quick && wanted("views")) {
        const Figures views = runInChild(QStringLiteral("views"), QString(), 0);
        report("40 lines of 100,000 chars, from their middle: painted",
            views.at("long-middle-paint"), "ms");
        report("40 lines of 100,000 chars: typed in the middle, painted",
            views.at("long-middle-key"), "ms");
        report("40 lines of 100,000 chars: Down, painted", views.at("long-down"), "ms");
        report("100,000 lines, one Chinese: open, painted", views.at("cjk-open"), "ms");
        report("100,000 lines, one Chinese: Ctrl+End, painted", views.at("cjk-ctrlend"), "ms");
        report("100,000 lines, one Chinese: Page Down, painted", views.at("cjk-pagedown"), "ms");
    }
    if (!quick && wanted("idle")) {
        const Figures idle = runInChild(QStringLiteral("idle"), QString(), 60);
        report("idle for 70 s: CPU time", idle.at("cpu"), "ms");
        report("idle, caret blinking (10 s): wake-ups", idle.at("wakeups-pause"), "/s");
        report("idle, caret resting (60 s): wake-ups", idle.at("wakeups"), "/s");
    }
    return 0;
}
