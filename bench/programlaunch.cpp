// Launch to idle, measured from outside: the program's threads' run time is sampled from the
// kernel every couple of milliseconds, and the program counts as idle once it has used no more
// than a trickle of processor time (a blink of the caret) for a second and a half. The moment
// reported is the last sample of its last busy stretch, so the quiet second is not counted.
#include "programlaunch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace bench {

namespace {

constexpr qint64 BusyWindowNanoseconds = 100'000'000;
constexpr qint64 BusyCpuNanoseconds = 10'000'000;
constexpr qint64 QuietNanoseconds = 1'500'000'000;

// Run time of every thread seen so far, in nanoseconds. A thread that has ended keeps the last
// figure read for it, so work done by helper threads is not lost when they go.
class ThreadTimes
{
public:
    explicit ThreadTimes(qint64 pid)
        : m_tasks(QStringLiteral("/proc/%1/task").arg(pid))
    { }

    qint64 total()
    {
        for (const QString& task : QDir(m_tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(m_tasks + u'/' + task + QStringLiteral("/schedstat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const qint64 ran = stat.readLine().split(' ').value(0).toLongLong();
            qint64& seen = m_seen[task];
            seen = std::max(seen, ran);
        }
        qint64 sum = 0;
        for (const auto& [task, ran] : m_seen)
            sum += ran;
        return sum;
    }

private:
    QString m_tasks;
    std::map<QString, qint64> m_seen;
};

double peakMegabytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// A virtual X server of our own, so the program meets the real platform without a desktop.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        if (m_server.waitForReadyRead(10000))
            m_display = u':' + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

LaunchFigures launchUntilIdle(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted())
        qFatal("%s did not start", qPrintable(program));
    ThreadTimes times(child.processId());
    std::deque<std::pair<qint64, qint64>> window; // (when, run time) over the last 100 ms
    qint64 lastRun = 0;
    qint64 lastBusyWork = 0;
    qint64 ranUntilThen = 0;
    LaunchFigures figures;
    for (;;) {
        QThread::usleep(2000);
        const qint64 now = clock.nsecsElapsed();
        const qint64 ran = times.total();
        window.emplace_back(now, ran);
        while (window.front().first < now - BusyWindowNanoseconds)
            window.pop_front();
        if (ran - window.front().second > BusyCpuNanoseconds && ran != lastRun) {
            lastBusyWork = now;
            ranUntilThen = ran;
        }
        lastRun = ran;
        if (now - lastBusyWork > QuietNanoseconds)
            break;
        if (child.state() == QProcess::NotRunning)
            qFatal("%s ended before it was idle", qPrintable(program));
    }
    figures.untilIdle = double(lastBusyWork) / 1e6;
    figures.cpu = double(ranUntilThen) / 1e6;
    figures.peakMegabytes = peakMegabytesOf(child.processId());
    child.terminate();
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
    }
    return figures;
}

} // namespace

LaunchFigures bestLaunchUntilIdle(
    const QStringList& arguments, int runs, const QStringList& settings)
{
    // A copy of the program with default settings beside it and a home of its own, so that the
    // runs neither read nor change the build's settings or the user's recovery copies.
    const QTemporaryDir folder;
    const QString program = QDir(folder.path()).filePath(QStringLiteral("quillet"));
    if (!QFile::copy(QStringLiteral(QUILLET_PROGRAM), program))
        qFatal("the program could not be copied");
    QDir(folder.path()).mkpath(QStringLiteral("AppFiles"));
    const QDir defaults(QStringLiteral(QUILLET_DEFAULT_SETTINGS));
    for (const QString& name : defaults.entryList(QDir::Files))
        QFile::copy(defaults.filePath(name), folder.path() + QStringLiteral("/AppFiles/") + name);
    QDir(folder.path()).mkpath(QStringLiteral("home"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path() + QStringLiteral("/home"));
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    for (const QString& setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    const VirtualDisplay display;
    LaunchFigures best;
    if (!display.display().isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        best.platform = QStringLiteral("xcb");
    } else {
        best.platform = environment.value(
            QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen (no Xvfb)"));
    }
    for (int run = 0; run < runs; ++run) {
        const LaunchFigures figures = launchUntilIdle(program, arguments, environment);
        if (run == 0 || figures.untilIdle < best.untilIdle) {
            best.untilIdle = figures.untilIdle;
            best.cpu = figures.cpu;
        }
        best.peakMegabytes = run == 0 ? figures.peakMegabytes
                                      : std::min(best.peakMegabytes, figures.peakMegabytes);
    }
    return best;
}

} // namespace bench
