/*
 * Checks two pieces of the About logic without a GUI. The first is how StartSysInfo picks a
 * system-information program from registry values, starts it through FakeServices, and reports
 * when no program can be started. The second is how IconBounce moves a position back and forth
 * between two ends. Each system-information row fills an in-memory Registry and an optional
 * temporary folder, then calls StartSysInfo once. It then checks the list of started programs, the
 * single message and that every opened key was closed again.
 */
#include "support/fakeservices.h"

#include "about/iconbounce.h"
#include "about/systeminfo.h"
#include "platform/desktop/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {
// The exact text of the unavailable message; it is compared whole, so any change in wording breaks
// the rows that report.
const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");
}

class AboutLogicTest : public QObject
{
    Q_OBJECT
private slots:
    void systemInformationStartsOrIsReportedUnavailable_data();
    void systemInformationStartsOrIsReportedUnavailable();
    void iconBouncesBetweenItsEnds();
};

// Each row says which registry values exist (a named program path, a folder value), whether that
// folder really holds the program file, and whether the fake start succeeds. started is the
// program expected to start, and a bare file name in it stands for that file inside the temporary
// folder. reported says whether the unavailable message must appear; a named path that fails to
// start is still attempted and then reported.
void AboutLogicTest::systemInformationStartsOrIsReportedUnavailable_data()
{
    QTest::addColumn<QString>("namedPath");
    QTest::addColumn<bool>("folderNamed");
    QTest::addColumn<bool>("folderHoldsProgram");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("reported");

    QTest::newRow("found and started")
        << "/usr/bin/hardinfo" << false << false << true << "/usr/bin/hardinfo" << false;
    QTest::newRow("found but does not start")
        << "/usr/bin/hardinfo" << false << false << false << "/usr/bin/hardinfo" << true;
    QTest::newRow("not found") << QString() << false << false << true << QString() << true;
    QTest::newRow("folder holding the program")
        << QString() << true << true << true << "MSINFO32.EXE" << false;
    QTest::newRow("folder without the program")
        << QString() << true << false << true << QString() << true;
}

void AboutLogicTest::systemInformationStartsOrIsReportedUnavailable()
{
    QFETCH(QString, namedPath);
    QFETCH(bool, folderNamed);
    QFETCH(bool, folderHoldsProgram);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, started);
    QFETCH(bool, reported);

    QTemporaryDir folder;
    Registry registry;
    if (!namedPath.isEmpty())
        registry.setString(HKEY_LOCAL_MACHINE, systemInformationKeyPath(),
            systemInformationValueName(), namedPath);
    if (folderNamed)
        registry.setString(HKEY_LOCAL_MACHINE,
            QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
            folder.path());
    if (folderHoldsProgram) {
        QFile program(QDir(folder.path()).filePath(QStringLiteral("MSINFO32.EXE")));
        QVERIFY(program.open(QIODevice::WriteOnly));
    }

    FakeServices services;
    services.startProgramSucceeds = startSucceeds;
    StartSysInfo(registry, services);

    // The temporary folder's path is only known at run time, so the bare file name from the table
    // is joined to it before comparing.
    if (started.isEmpty())
        QVERIFY(services.startedPrograms.isEmpty());
    else if (started == QStringLiteral("MSINFO32.EXE"))
        QCOMPARE(services.startedPrograms, QStringList { QDir(folder.path()).filePath(started) });
    else
        QCOMPARE(services.startedPrograms, QStringList { started });

    if (reported) {
        QCOMPARE(services.messages.size(), 1);
        QCOMPARE(services.messages[0].text, Unavailable);
        QCOMPARE(services.messages[0].buttons, int(MessageButtons::Ok));
        QCOMPARE(services.messages[0].title, QString());
    } else {
        QVERIFY(services.messages.isEmpty());
    }
    // Whichever branch StartSysInfo took, every key it opened must be closed again.
    QCOMPARE(registry.openKeyCount(), 0);
}

void AboutLogicTest::iconBouncesBetweenItsEnds()
{
    IconBounce bounce;
    QCOMPARE(bounce.top(), 500.0f);
    QVERIFY(bounce.movingDown());
    // Three full cycles check that the turn at each end repeats. In each cycle, 425 ticks carry
    // top from 500 to 4750, with the direction flag flipping only on the tick that lands on an
    // end, and the next 425 ticks carry it back to 500.
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int tick = 1; tick <= 425; ++tick) {
            bounce.tick();
            QVERIFY(bounce.top() >= 500.0f && bounce.top() <= 4750.0f);
            QCOMPARE(bounce.movingDown(), tick < 425);
        }
        QCOMPARE(bounce.top(), 4750.0f);
        for (int tick = 1; tick <= 425; ++tick) {
            bounce.tick();
            QVERIFY(bounce.top() >= 500.0f && bounce.top() <= 4750.0f);
            QCOMPARE(bounce.movingDown(), tick == 425);
        }
        QCOMPARE(bounce.top(), 500.0f);
    }
}

QTEST_GUILESS_MAIN(AboutLogicTest)
#include "tst_aboutlogic.moc"
