/*
 * Checks the command-line reading. readCommandLine turns argument words into an action, at most
 * one file name and a problem text. usageText and versionText give the help and version output,
 * and commandLinePath makes a typed path absolute against a working folder. The tests call these
 * free functions with literal inputs and compare the results; the path test also builds a small
 * folder tree with a link in it.
 */
#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

// Lets the Action enum serve as a column in QTest data tables.
Q_DECLARE_METATYPE(quillet::CommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatTheWordsAskFor_data();
    void readsWhatTheWordsAskFor();
    void usageNamesTheProgramAndItsOptions();
    void pathIsTheOneTheShellWouldOpen();
};

// No words means start with no file. One word that does not start with a dash is the file, and a
// lone dash also counts as a name; after --, every word is a name. -h or --help wins anywhere,
// even after a file. Any other dashed word, toolkit options included, is refused with the word
// quoted in the problem; a second file or an empty name is also refused.
void CommandLineTest::readsWhatTheWordsAskFor_data()
{
    using Action = CommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("problem");

    QTest::newRow("nothing") << QStringList() << Action::Start << QString() << QString();
    QTest::newRow("a file") << QStringList { "notes.txt" } << Action::Start << "notes.txt"
                            << QString();
    QTest::newRow("a file with blanks and no extension")
        << QStringList { "my notes" } << Action::Start << "my notes" << QString();
    QTest::newRow("a lone dash is a file name")
        << QStringList { "-" } << Action::Start << "-" << QString();
    QTest::newRow("a dashed name after --")
        << QStringList { "--", "--help" } << Action::Start << "--help" << QString();
    QTest::newRow("--help") << QStringList { "--help" } << Action::ShowHelp << QString()
                            << QString();
    QTest::newRow("-h after a file")
        << QStringList { "a.txt", "-h" } << Action::ShowHelp << QString() << QString();
    QTest::newRow("--version") << QStringList { "--version" } << Action::ShowVersion << QString()
                               << QString();
    QTest::newRow("an unknown option")
        << QStringList { "--wrap" } << Action::Refuse << QString() << "unknown option \"--wrap\"";
    QTest::newRow("a toolkit option is unknown too") << QStringList { "-platform",
        "offscreen" } << Action::Refuse << QString() << "unknown option \"-platform\"";
    QTest::newRow("a second file") << QStringList { "a.txt", "b.txt" } << Action::Refuse
                                   << QString() << "one file at a time (\"b.txt\" is a second)";
    QTest::newRow("an empty name")
        << QStringList { "" } << Action::Refuse << QString() << "an empty file name";
}

void CommandLineTest::readsWhatTheWordsAskFor()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, fileName);
    QFETCH(QString, problem);
    const CommandLine read = readCommandLine(arguments);
    QCOMPARE(read.action, action);
    QCOMPARE(read.fileName, fileName);
    QCOMPARE(read.problem, problem);
}

void CommandLineTest::usageNamesTheProgramAndItsOptions()
{
    // The usage must begin with the given program name and mention each option.
    const QString usage = usageText(QStringLiteral("orv-quillet"));
    QVERIFY(usage.startsWith(QStringLiteral("Usage: orv-quillet [FILE]\n")));
    for (const char* option : { "--help", "--version", "--" })
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    QVERIFY(versionText().startsWith(QStringLiteral("Orv Quillet 1.")));
}

// link/../notes.txt, with link leading to real/inner, is real/notes.txt for the shell and the
// system; cleaning the name as text would give the notes.txt beside the link.
void CommandLineTest::pathIsTheOneTheShellWouldOpen()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("real/inner"))));
    QVERIFY(QFile::link(QStringLiteral("real/inner"), folder.filePath(QStringLiteral("link"))));
    const QString real = folder.filePath(QStringLiteral("real/notes.txt"));
    QFile file(real);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The relative path is only joined to the working folder, with its .. kept, so the system
    // resolves it through the link.
    const QString path = commandLinePath(QStringLiteral("link/../notes.txt"), folder.path());
    QCOMPARE(path, folder.path() + QStringLiteral("/link/../notes.txt"));
    QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(real).canonicalFilePath());

    // A relative path loses its . parts and doubled slashes. An absolute path keeps its ..
    // untouched, and a working folder of / gives no doubled slash.
    QCOMPARE(commandLinePath(QStringLiteral("./a//b/./c.txt"), QStringLiteral("/home/me")),
        QStringLiteral("/home/me/a/b/c.txt"));
    QCOMPARE(commandLinePath(QStringLiteral("/etc/../x.txt"), QStringLiteral("/home/me")),
        QStringLiteral("/etc/../x.txt"));
    QCOMPARE(
        commandLinePath(QStringLiteral("x.txt"), QStringLiteral("/")), QStringLiteral("/x.txt"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
