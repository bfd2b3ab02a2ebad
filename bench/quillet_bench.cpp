// Measures the editor's commands on large documents against the bare text widget, each figure in
// a child process of its own so that peak memory belongs to one scenario.
#include "documentgenerator.h"

#include "about/aboutcommands.h"
#include "app/program.h"
#include "font/fontcommands.h"
#include "mainwindow/quillet.h"
#include "platform/files/documentcodec.h"
#include "platform/files/safefilewriter.h"
#include "platform/forms/form.h"
#include "platform/textview/caretblinklimit.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "search/finddialog.h"
#include "search/gotodialog.h"
#include "search/replacedialog.h"
#include "search/searchcommands.h"
#include "support/fakeservices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <time.h>

using namespace quillet;

namespace {

using Figures = std::map<QString, double>;

constexpr qsizetype Megabyte = 1000 * 1000;
constexpr int Repeats = 5;

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

qint64 monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since the parent started this process, loading the libraries and making the
// application object included: the start-up a user waits through.
double millisecondsSinceLaunch()
{
    const qint64 launched = qEnvironmentVariable("QUILLET_BENCH_LAUNCHED").toLongLong();
    return launched > 0 ? double(monotonicNanoseconds() - launched) / 1e6 : 0;
}

// Runs the event loop until the window is on the screen. The test library's wait sleeps 10 ms
// between its looks, which would round every start-up up to the next 10 ms.
void waitUntilExposed(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000)
            qFatal("the window was never shown");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString documentFor(const QString& kind, qsizetype megabytes)
{
    if (kind == QStringLiteral("line"))
        return generateSingleLine(megabytes * Megabyte);
    if (kind == QStringLiteral("lf"))
        return generateLines(megabytes * Megabyte)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return generateLines(megabytes * Megabyte);
}

// A program folder holding the default settings files.
QString prepareFolder(const QTemporaryDir& folder)
{
    QDir(folder.path()).mkdir(QStringLiteral("AppFiles"));
    const QList<QByteArray> defaults { "Courier New", "12", "0", "0", "0", "0", "1", "111111" };
    for (int i = 0; i < defaults.size(); ++i) {
        QFile setting(
            QDir(folder.path()).filePath(QStringLiteral("AppFiles/AppFile%1.DLL").arg(i + 1)));
        if (setting.open(QIODevice::WriteOnly))
            setting.write(defaults[i] + "\r\n");
    }
    return folder.path();
}

// The editor on scripted services with a settings folder of its own, started, shown and on the
// screen.
struct StartedEditor
{
    QTemporaryDir folder;
    FakeServices services;
    std::unique_ptr<Program> program;

    StartedEditor()
    {
        services.folder = prepareFolder(folder);
        // The recovery copy is kept as for a user, so every figure includes its cost.
        services.state = pathFor(QStringLiteral("state"));
        program = std::make_unique<Program>(services);
        if (!program->load())
            qFatal("the editor did not start");
        program->show();
        waitUntilExposed(program->window());
    }
    QString pathFor(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void expectNoMessage() const
    {
        if (!services.messages.isEmpty())
            qFatal("unexpected message: %s", qPrintable(services.messages.first().text));
    }
};

// The floor: what Qt's own widget costs for the same text.
Figures measureBare(const QString& kind, qsizetype megabytes)
{
    Figures figures;
    QString text = documentFor(kind, megabytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(800, 600);
    edit.show();
    waitUntilExposed(edit);
    figures["open"] = milliseconds([&] { edit.setPlainText(text); });
    text = QString();
    figures["memory"] = peakMegabytes();
    QTextCursor middle = edit.textCursor();
    middle.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(middle);
    std::vector<double> keys;
    for (int i = 0; i < Repeats; ++i)
        keys.push_back(milliseconds([&] { QTest::keyClick(&edit, Qt::Key_X); }));
    figures["key"] = median(keys);
    figures["selectall"] = milliseconds([&] { edit.selectAll(); });
    if (megabytes >= 10) {
        QTextCursor slice = edit.textCursor();
        slice.setPosition(edit.document()->characterCount() / 3);
        slice.setPosition(slice.position() + int(Megabyte), QTextCursor::KeepAnchor);
        edit.setTextCursor(slice);
        figures["cut"] = milliseconds([&] { edit.cut(); });
        figures["paste"] = milliseconds([&] { edit.paste(); });
    }
    return figures;
}

Figures measureEditor(const QString& kind, qsizetype megabytes)
{
    Figures figures;
    StartedEditor editor;
    FakeServices& services = editor.services;
    Quillet& window = editor.program->window();
    const QString path = editor.pathFor(QStringLiteral("document.txt"));
    {
        const QString text = documentFor(kind, megabytes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the document");
        file.write(text.toUtf8());
    }

    RecoveryCopy& recovery = editor.program->recovery();
    services.fileAnswers.enqueue(path);
    figures["open"] = milliseconds([&] { window.menus().Open1->trigger(); });
    figures["memory"] = peakMegabytes();

    TextBox& text = window.Text1();
    text.setFocus();
    text.setSelStart(text.length() / 2);
    std::vector<double> keys;
    std::vector<double> backspaces;
    for (int i = 0; i < Repeats; ++i) {
        keys.push_back(milliseconds([&] { QTest::keyClick(&text, Qt::Key_X); }));
        backspaces.push_back(milliseconds([&] { QTest::keyClick(&text, Qt::Key_Backspace); }));
    }
    figures["key"] = median(keys);
    figures["backspace"] = median(backspaces);
    if (window.menus().Undo->isEnabled())
        figures["undo"] = milliseconds([&] { window.menus().Undo->trigger(); });

    if (megabytes >= 10) {
        // The same characters as the bare widget's cut: where a cut or paste leaves the widest
        // line decides whether the view measures every line again.
        const qsizetype start = text.length() / 3;
        Q_EMIT window.menus().Edit->aboutToShow();
        text.select(start, qsizetype(Megabyte));
        Q_EMIT window.menus().Edit->aboutToShow();
        figures["cut"] = milliseconds([&] { window.menus().Cut->trigger(); });
        Q_EMIT window.menus().Edit->aboutToShow();
        figures["paste"] = milliseconds([&] { window.menus().Paste->trigger(); });
    }

    // The end of a pause in the typing: what the typing waits for, keys typed while the copy is
    // written beside them, and the whole copy on the disk.
    QElapsedTimer copying;
    copying.start();
    figures["recovery-pause"] = milliseconds([&] { recovery.writeInBackground(); });
    std::vector<double> keysWhileCopying;
    while (recovery.isWriting() && keysWhileCopying.size() < 50)
        keysWhileCopying.push_back(milliseconds([&] { QTest::keyClick(&text, Qt::Key_X); }));
    while (recovery.isWriting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    figures["recovery-background"] = double(copying.nsecsElapsed()) / 1e6;
    if (!keysWhileCopying.empty())
        figures["recovery-key"] = median(keysWhileCopying);
    // What a signal that ends the program waits for.
    figures["recovery-now"] = milliseconds([&] { recovery.writeNow(); });

    services.fileAnswers.enqueue(editor.pathFor(QStringLiteral("copy.txt")));
    figures["save"] = milliseconds([&] { window.menus().Save_As->trigger(); });
    figures["save-floor"] = milliseconds([&] {
        const std::optional<QByteArray> bytes
            = encodeDocument(text.text() + QStringLiteral("\r\n"), TextEncoding::Utf8);
        writeFileSafely(editor.pathFor(QStringLiteral("floor.txt")), *bytes);
    });
    editor.expectNoMessage();
    return figures;
}

// Find, Replace All, Go To and Select All on the largest text each accepts.
Figures measureSearch()
{
    Figures figures;
    StartedEditor editor;
    Program& program = *editor.program;
    Quillet& window = program.window();
    TextBox& text = window.Text1();
    constexpr qsizetype Largest = 65535;

    QString lines = generateLines(Largest);
    lines.truncate(Largest - 8);
    lines += QStringLiteral("\r\nneedle");
    text.setText(lines);
    SearchCommands& search = program.search();
    search.findDialog().Text1()->setText(QStringLiteral("needle"));
    figures["find"] = milliseconds([&] { search.Find_Next_Click(); });
    figures["find-floor"]
        = milliseconds([&] { (void)text.text().indexOf(QStringLiteral("needle")); });

    const QString lastLine = QString::number(lines.count(QStringLiteral("\r\n")) + 1);
    search.goToForm().form()->Text1()->setText(lastLine);
    figures["goto"] = milliseconds([&] { search.goToForm().form()->Go_To()->click(); });

    Q_EMIT window.menus().Edit->aboutToShow();
    figures["selectall"] = milliseconds([&] { window.menus().Select_all->trigger(); });

    const QString words = generateWithWord(Largest, QStringLiteral("cat"), 10000);
    text.setText(words);
    ReplaceDialog& replace = search.replaceDialog();
    replace.Text1()->setText(QStringLiteral("cat"));
    replace.Text2()->setText(QStringLiteral("dog"));
    figures["replaceall"] = milliseconds([&] { replace.Replace_All()->click(); });
    figures["matches"] = words.count(QStringLiteral("cat"));
    text.setText(words);
    figures["replaceall-floor"] = milliseconds([&] {
        QString replaced = text.text();
        replaced.replace(QStringLiteral("cat"), QStringLiteral("dog"));
        text.setText(replaced);
    });
    editor.expectNoMessage();
    return figures;
}

// From the application object to an exposed window: the editor against one bare text widget.
Figures measureStartup(bool bare)
{
    Figures figures;
    QElapsedTimer timer;
    if (bare) {
        timer.start();
        QPlainTextEdit edit;
        edit.resize(700, 450);
        edit.show();
        waitUntilExposed(edit);
        settle();
        figures["startup"] = double(timer.nsecsElapsed()) / 1e6;
        figures["launch"] = millisecondsSinceLaunch();
        return figures;
    }
    QTemporaryDir folder;
    FakeServices services;
    services.folder = prepareFolder(folder);
    timer.start();
    Program program(services);
    if (!program.load())
        qFatal("the editor did not start");
    program.show();
    waitUntilExposed(program.window());
    settle();
    figures["startup"] = double(timer.nsecsElapsed()) / 1e6;
    figures["launch"] = millisecondsSinceLaunch();
    return figures;
}

// Voluntary context switches of each thread: how often it went to sleep and was woken again.
std::map<QString, long> threadWakeups()
{
    std::map<QString, long> switches;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        long count = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                count = line.mid(24).trimmed().toLong();
        }
        switches[task + QLatin1Char(' ') + name] = count;
    }
    return switches;
}

// Counts the timer events each kind of object receives, to tell where an idle editor's wake-ups
// come from.
class TimerTrace : public QObject
{
public:
    TimerTrace() { qApp->installEventFilter(this); }
    void print() const
    {
        for (const auto& [who, count] : m_counts)
            std::fprintf(stderr, "timer events: %5d  %s\n", count, who.constData());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++m_counts[QByteArray(watched->metaObject()->className()) + ' '
                + watched->objectName().toLatin1()];
        return false;
    }

private:
    std::map<QByteArray, int> m_counts;
};

// An idle editor: status bar shown, every dialog loaded but hidden, left alone for a while. The
// wake-ups are counted apart for the caret's blinking pause and for the time after it.
Figures measureIdle(int seconds)
{
    Figures figures;
    StartedEditor editor;
    Program& program = *editor.program;
    const std::initializer_list<LoadableForm*> dialogs { &program.search().findForm(),
        &program.search().replaceForm(), &program.search().goToForm(), &program.font().dialog(),
        &program.about().frmAbout(), &program.about().FrmOrv(), &program.customizeStatusBar() };
    for (LoadableForm* dialog : dialogs)
        (void)dialog->isVisible();
    program.window().Form_Activate();
    program.window().Text1().setFocus();
    settle();

    // Only when asked: watching every event would add work to what is measured.
    std::optional<TimerTrace> trace;
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_TRACE"))
        trace.emplace();
    auto wakeups = [](const std::map<QString, long>& from, const std::map<QString, long>& to) {
        long woken = 0;
        for (const auto& [thread, count] : to) {
            const long before = from.count(thread) ? from.at(thread) : 0;
            woken += count - before;
            if (qEnvironmentVariableIsSet("QUILLET_BENCH_TRACE"))
                std::fprintf(stderr, "wake-ups: %5ld (%ld to %ld)  %s\n", count - before, before,
                    count, qPrintable(thread));
        }
        return double(woken);
    };
    const int pause = CaretBlinkLimit::DefaultPauseMilliseconds / 1000;
    const std::map<QString, long> atStart = threadWakeups();
    std::map<QString, long> afterPause;
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QTimer::singleShot(pause * 1000 + 500, qApp, [&afterPause] { afterPause = threadWakeups(); });
    // A loop of our own: quitting the application would close the window first, and the settings
    // it then writes would count as the idle editor's.
    QEventLoop idle;
    QTimer::singleShot((pause + seconds) * 1000 + 500, &idle, &QEventLoop::quit);
    idle.exec();
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const std::map<QString, long> atEnd = threadWakeups();
    if (trace)
        trace->print();
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    figures["cpu"]
        = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    figures["wakeups-pause"] = wakeups(atStart, afterPause) / (pause + 0.5);
    figures["wakeups"] = wakeups(afterPause, atEnd) / seconds;
    return figures;
}

int runChild(const QStringList& arguments)
{
    const QString who = arguments.value(0);
    const QString kind = arguments.value(1);
    const qsizetype megabytes = arguments.value(2).toLongLong();
    Figures figures;
    if (who == QStringLiteral("search"))
        figures = measureSearch();
    else if (who == QStringLiteral("startup"))
        figures = measureStartup(kind == QStringLiteral("bare"));
    else if (who == QStringLiteral("idle"))
        figures = measureIdle(int(megabytes));
    else if (who == QStringLiteral("bare"))
        figures = measureBare(kind, megabytes);
    else
        figures = measureEditor(kind, megabytes);
    QTextStream out(stdout);
    for (const auto& [name, value] : figures)
        out << name << ' ' << value << '\n';
    return 0;
}

Figures runInChild(const QString& who, const QString& kind, qsizetype megabytes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("QUILLET_BENCH_LAUNCHED"), QString::number(monotonicNanoseconds()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--child"), who, kind, QString::number(megabytes) });
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "scenario %s %s %lld failed\n", qPrintable(who), qPrintable(kind),
            static_cast<long long>(megabytes));
        std::exit(1);
    }
    Figures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return figures;
}

// Each figure as the best of several runs, each in a child of its own, the bare widget and the
// editor taking turns: on a shared machine the other tenants only ever add time, so the fastest
// run is the one closest to what the work itself costs.
std::pair<Figures, Figures> bestOfRuns(int runs, const QString& kind, qsizetype megabytes)
{
    std::map<QString, std::vector<double>> bare;
    std::map<QString, std::vector<double>> ours;
    for (int run = 0; run < runs; ++run) {
        for (const auto& [name, value] : runInChild(QStringLiteral("bare"), kind, megabytes))
            bare[name].push_back(value);
        for (const auto& [name, value] : runInChild(QStringLiteral("ours"), kind, megabytes))
            ours[name].push_back(value);
    }
    auto best = [](const std::map<QString, std::vector<double>>& values) {
        Figures figures;
        for (const auto& [name, list] : values)
            figures[name] = *std::min_element(list.begin(), list.end());
        return figures;
    };
    return { best(bare), best(ours) };
}

void report(const QString& what, double value, double floor, const char* unit)
{
    if (floor > 0)
        std::printf("%-34s %10.1f %s   floor %10.1f %s   ratio %5.2f\n", qPrintable(what), value,
            unit, floor, unit, value / floor);
    else
        std::printf("%-34s %10.1f %s\n", qPrintable(what), value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QStringLiteral("--child"))
        return runChild(arguments.mid(1));

    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const QList<qsizetype> sizes = quick ? QList<qsizetype> { 1 } : QList<qsizetype> { 1, 10, 50 };
    const int runs = quick ? 1 : 3;
    for (qsizetype megabytes : sizes) {
        const auto [bare, ours] = bestOfRuns(runs, QStringLiteral("lines"), megabytes);
        const QString size = QStringLiteral("%1 MB lines: ").arg(megabytes);
        report(size + "open", ours.at("open"), bare.at("open"), "ms");
        report(size + "peak memory after open", ours.at("memory"), bare.at("memory"), "MB");
        report(size + "typed character", ours.at("key"), bare.at("key"), "ms");
        report(size + "backspace", ours.at("backspace"), bare.at("key"), "ms");
        if (ours.count("undo"))
            report(size + "undo after backspace", ours.at("undo"), bare.at("key"), "ms");
        report(size + "save", ours.at("save"), ours.at("save-floor"), "ms");
        report(
            size + "recovery copy: typing waits", ours.at("recovery-pause"), bare.at("key"), "ms");
        if (ours.count("recovery-key"))
            report(size + "recovery copy: key meanwhile", ours.at("recovery-key"), bare.at("key"),
                "ms");
        report(size + "recovery copy: on the disk", ours.at("recovery-background"),
            ours.at("save-floor"), "ms");
        report(size + "recovery copy at a signal", ours.at("recovery-now"), ours.at("save-floor"),
            "ms");
        if (ours.count("cut")) {
            report(size + "cut of 1 MB", ours.at("cut"), bare.at("cut"), "ms");
            report(size + "paste of 1 MB", ours.at("paste"), bare.at("paste"), "ms");
        }
    }
    {
        // A file with LF breaks, as this desktop writes them: its breaks become the document's on
        // open and go back to LF on save. The save's floor is writing the same text with CR LF.
        const qsizetype megabytes = quick ? 1 : 10;
        const auto [bare, ours] = bestOfRuns(runs, QStringLiteral("lf"), megabytes);
        const QString size = QStringLiteral("%1 MB LF lines: ").arg(megabytes);
        report(size + "open", ours.at("open"), bare.at("open"), "ms");
        report(size + "save", ours.at("save"), ours.at("save-floor"), "ms");
    }
    const Figures search = runInChild(QStringLiteral("search"), QString(), 0);
    report("65,535 chars: find next to the end", search.at("find"), search.at("find-floor"), "ms");
    report(QStringLiteral("65,535 chars: replace all (%1 matches)").arg(search.at("matches")),
        search.at("replaceall"), search.at("replaceall-floor"), "ms");
    report("65,535 chars: go to the last line", search.at("goto"), 0, "ms");
    report("65,535 chars: select all", search.at("selectall"), 0, "ms");
    // Start-up is short enough for a busy machine to skew one run, so the best of several counts,
    // the two taking turns.
    std::map<QString, std::vector<double>> startsBare;
    std::map<QString, std::vector<double>> startsOurs;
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
    report("start-up from launch to the window", best(startsOurs["launch"]),
        best(startsBare["launch"]), "ms");
    report("start-up, the window alone", best(startsOurs["startup"]), best(startsBare["startup"]),
        "ms");
    if (!quick) {
        const auto [bare, ours] = bestOfRuns(runs, QStringLiteral("line"), 5);
        report("5 MB single line: open", ours.at("open"), bare.at("open"), "ms");
        report("5 MB single line: typed character", ours.at("key"), bare.at("key"), "ms");
        const Figures idle = runInChild(QStringLiteral("idle"), QString(), 60);
        report("idle for 70 s: CPU time", idle.at("cpu"), 0, "ms");
        report("idle, caret blinking (10 s): wake-ups", idle.at("wakeups-pause"), 0, "/s");
        report("idle, caret resting (60 s): wake-ups", idle.at("wakeups"), 0, "/s");
    }
    return 0;
}
