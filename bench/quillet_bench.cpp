// Measures the editor's commands on large documents against the bare text widget, each figure in
// a child process of its own so that peak memory belongs to one scenario.
#include "documentgenerator.h"

#include "app/program.h"
#include "mainwindow/quillet.h"
#include "platform/documentcodec.h"
#include "platform/safefilewriter.h"
#include "platform/textbox.h"
#include "support/fakeservices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>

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
    return generateLines(megabytes * Megabyte);
}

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
    (void)QTest::qWaitForWindowExposed(&edit);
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
    return figures;
}

Figures measureEditor(const QString& kind, qsizetype megabytes)
{
    Figures figures;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("document.txt"));
    {
        const QString text = documentFor(kind, megabytes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the document");
        file.write(text.toUtf8());
    }
    QDir(folder.path()).mkdir(QStringLiteral("AppFiles"));
    const QList<QByteArray> defaults { "Courier New", "12", "0", "0", "0", "0", "1", "111111" };
    for (int i = 0; i < defaults.size(); ++i) {
        QFile setting(
            QDir(folder.path()).filePath(QStringLiteral("AppFiles/AppFile%1.DLL").arg(i + 1)));
        if (setting.open(QIODevice::WriteOnly))
            setting.write(defaults[i] + "\r\n");
    }

    FakeServices services;
    services.folder = folder.path();
    Program program(services);
    if (!program.load())
        qFatal("the editor did not start");
    program.show();
    Quillet& window = program.window();
    (void)QTest::qWaitForWindowExposed(&window);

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

    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.txt"));
    services.fileAnswers.enqueue(copy);
    figures["save"] = milliseconds([&] { window.menus().Save_As->trigger(); });
    figures["save-floor"] = milliseconds([&] {
        const std::optional<QByteArray> bytes
            = encodeDocument(text.text() + QStringLiteral("\r\n"), TextEncoding::Utf8);
        writeFileSafely(QDir(folder.path()).filePath(QStringLiteral("floor.txt")), *bytes);
    });
    if (!services.messages.isEmpty())
        qFatal("unexpected message: %s", qPrintable(services.messages.first().text));
    return figures;
}

int runChild(const QStringList& arguments)
{
    const QString who = arguments.value(0);
    const QString kind = arguments.value(1);
    const qsizetype megabytes = arguments.value(2).toLongLong();
    const Figures figures = who == QStringLiteral("bare") ? measureBare(kind, megabytes)
                                                          : measureEditor(kind, megabytes);
    QTextStream out(stdout);
    for (const auto& [name, value] : figures)
        out << name << ' ' << value << '\n';
    return 0;
}

Figures runInChild(const QString& who, const QString& kind, qsizetype megabytes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    for (qsizetype megabytes : sizes) {
        const Figures bare = runInChild(QStringLiteral("bare"), QStringLiteral("lines"), megabytes);
        const Figures ours = runInChild(QStringLiteral("ours"), QStringLiteral("lines"), megabytes);
        const QString size = QStringLiteral("%1 MB lines: ").arg(megabytes);
        report(size + "open", ours.at("open"), bare.at("open"), "ms");
        report(size + "peak memory after open", ours.at("memory"), bare.at("memory"), "MB");
        report(size + "typed character", ours.at("key"), bare.at("key"), "ms");
        report(size + "backspace", ours.at("backspace"), bare.at("key"), "ms");
        if (ours.count("undo"))
            report(size + "undo after backspace", ours.at("undo"), bare.at("key"), "ms");
        report(size + "save", ours.at("save"), ours.at("save-floor"), "ms");
    }
    if (!quick) {
        const Figures bare = runInChild(QStringLiteral("bare"), QStringLiteral("line"), 5);
        const Figures ours = runInChild(QStringLiteral("ours"), QStringLiteral("line"), 5);
        report("5 MB single line: open", ours.at("open"), bare.at("open"), "ms");
        report("5 MB single line: typed character", ours.at("key"), bare.at("key"), "ms");
    }
    return 0;
}
