// Commands that bring a large text into memory, run where it does not fit: each either succeeds
// or says that there was not enough memory, and the document, the file and the program stay.
// Save and Save As stream the text and never hold it whole: they succeed where a copy does not fit.
#include "support/sanitizer.h"

#include <QProcess>
#include <QTest>

class MemoryFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void commandThatDoesNotFitLeavesEverything_data();
    void commandThatDoesNotFitLeavesEverything();
};

void MemoryFaultsTest::commandThatDoesNotFitLeavesEverything_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : { "Open", "Paste", "Middle button", "Undo", "Delete" })
        QTest::newRow(command) << QString::fromLatin1(command);
    QTest::newRow("Typing over everything selected") << QStringLiteral("Typing");
    QTest::newRow("Save, which fits") << QStringLiteral("Save");
    QTest::newRow("Save As, which fits") << QStringLiteral("Save As");
}

void MemoryFaultsTest::commandThatDoesNotFitLeavesEverything()
{
    QFETCH(QString, command);
#if defined(QUILLET_ADDRESS_SANITIZER)
    QSKIP("The address sanitizer reserves more address space than any limit would leave");
#endif
    QProcess program;
    program.start(QStringLiteral(QUILLET_MEMORYLIMIT), { command });
    QVERIFY(program.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
        qPrintable(output + errors));

    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    if (command.startsWith(u"Save")) {
        QCOMPARE(lines.filter(QStringLiteral("message ")), QStringList());
        QVERIFY2(lines.contains(u"saved file holds the text"), qPrintable(output));
        return;
    }
    if (command == u"Open") {
        // Room is judged with the limit counted, so a file that does not fit is read on demand:
        // it opens, and nothing is held that the limit has no room for.
        QCOMPARE(lines.filter(QStringLiteral("message ")), QStringList());
        QVERIFY2(lines.contains(u"document changed"), qPrintable(output));
        QVERIFY2(lines.contains(u"file unchanged"), qPrintable(output));
        return;
    }
    QCOMPARE(lines.filter(QStringLiteral("message ")),
        QStringList { "message Error|There is not enough memory to complete this command. The "
                      "document and its file were left as they were." });
    QVERIFY2(lines.contains(u"document unchanged"), qPrintable(output));
    QVERIFY2(lines.contains(u"file unchanged"), qPrintable(output));
    QVERIFY2(lines.contains(u"other file absent"), qPrintable(output));
}

QTEST_GUILESS_MAIN(MemoryFaultsTest)
#include "tst_memoryfaults.moc"
