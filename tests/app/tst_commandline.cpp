#include "app/commandline.h"

#include <QTest>

using namespace quillet;

Q_DECLARE_METATYPE(quillet::CommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatTheWordsAskFor_data();
    void readsWhatTheWordsAskFor();
    void usageNamesTheProgramAndItsOptions();
};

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
    const QString usage = usageText(QStringLiteral("orv-quillet"));
    QVERIFY(usage.startsWith(QStringLiteral("Usage: orv-quillet [FILE]\n")));
    for (const char* option : { "--help", "--version", "--" })
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    QVERIFY(versionText().startsWith(QStringLiteral("Orv Quillet 1.")));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
