// Runs each scenario in a child process of its own, so that peak memory belongs to one scenario,
// and gathers the figures the children print.
#include "childrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

// Runs this same executable as a child with "--child", `who`, `kind`, the size and any extra
// arguments, and returns everything it printed on standard output. If the child crashes or exits
// with a nonzero code, the scenario is named on stderr and the whole benchmark ends with code 1,
// so no later figure rests on a failed run.
QByteArray childOutput(
    const QString& who, const QString& kind, qsizetype megabytes, const QStringList& more = {})
{
    QProcess child;
    // The child's stderr goes straight to ours, so its complaints show as they happen, while
    // stdout stays captured for the figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The moment just before the start goes into the child's environment under LaunchedVariable,
    // as a reference point the child can measure from.
    environment.insert(
        QString::fromLatin1(LaunchedVariable), QString::number(monotonicNanoseconds()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        QStringList { QStringLiteral("--child"), who, kind, QString::number(megabytes) } + more);
    // No timeout: a child that hangs holds up the benchmark. Stdout is read only after the child
    // ends, so QProcess buffers all of it until then.
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "scenario %s %s %lld failed\n", qPrintable(who), qPrintable(kind),
            static_cast<long long>(megabytes));
        std::exit(1);
    }
    return child.readAllStandardOutput();
}

} // namespace

// Each output line of the form "name value" becomes one figure, e.g. "open 12.5" gives
// figures["open"] = 12.5. Lines that do not split into exactly two parts at spaces are skipped, a
// repeated name keeps its last value, and a value that is not a number reads as 0.
Figures runInChild(
    const QString& who, const QString& kind, qsizetype megabytes, const QStringList& more)
{
    Figures figures;
    for (const QByteArray& line : childOutput(who, kind, megabytes, more).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return figures;
}

Figures bestInChildren(
    int runs, const QString& who, const QString& kind, qsizetype megabytes, const QStringList& more)
{
    Figures best;
    for (int run = 0; run < runs; ++run) {
        for (const auto& [name, value] : runInChild(who, kind, megabytes, more))
            best[name] = run == 0 ? value : std::min(best[name], value);
    }
    return best;
}

// The timer covers process start as well as the work, as it would for a user at a shell. Output
// goes to the null device so writing it is not timed. A failed or nonzero exit is fatal. With
// `runs` of 0 the result is 0.
double bestCommandMilliseconds(const QString& program, const QStringList& arguments, int runs)
{
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess command;
        command.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        command.start(program, arguments);
        if (!command.waitForFinished(-1) || command.exitCode() != 0)
            qFatal("%s failed", qPrintable(program));
        const double taken = double(timer.nsecsElapsed()) / 1e6;
        best = run == 0 ? taken : std::min(best, taken);
    }
    return best;
}

QStringList boxLook()
{
    QStringList look;
    // The "look" child gets an empty kind and size 0. Only its non-empty lines count, and there
    // must be exactly three.
    for (const QByteArray& line : childOutput(QStringLiteral("look"), QString(), 0).split('\n')) {
        if (!line.isEmpty())
            look << QString::fromUtf8(line);
    }
    if (look.size() != 3)
        qFatal("the text box's size and font were not reported");
    return look;
}

Measured bestOfRuns(int runs, const QString& kind, qsizetype megabytes, const QStringList& look)
{
    // The document is made here, once: making it in a child would leave its peak in the child's
    // peak memory.
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
    writeDocument(path, documentFor(kind, megabytes));
    std::map<QString, std::vector<double>> bare;
    std::map<QString, std::vector<double>> floor;
    std::map<QString, std::vector<double>> ours;
    // The three kinds take turns within each run, so a slow stretch on the machine falls on all of
    // them instead of skewing one. Only the bare widget gets `look` after the path.
    for (int run = 0; run < runs; ++run) {
        for (const auto& [name, value] :
            runInChild(QStringLiteral("bare"), kind, megabytes, QStringList { path } + look))
            bare[name].push_back(value);
        for (const auto& [name, value] :
            runInChild(QStringLiteral("floor"), kind, megabytes, { path }))
            floor[name].push_back(value);
        for (const auto& [name, value] :
            runInChild(QStringLiteral("ours"), kind, megabytes, { path }))
            ours[name].push_back(value);
    }
    // Each name's list holds at least one value, because a name enters the map only through
    // push_back, so min_element never returns an empty range.
    auto best = [](const std::map<QString, std::vector<double>>& values) {
        Figures figures;
        for (const auto& [name, list] : values)
            figures[name] = *std::min_element(list.begin(), list.end());
        return figures;
    };
    return { best(bare), best(floor), best(ours) };
}

} // namespace bench
