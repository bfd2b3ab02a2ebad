/*
 * Checks X11LockKeys, which reports whether Num, Caps and Scroll Lock are on and emits
 * LockKeys::changed. One test runs only off X11 and expects every lock to read as off. The other
 * runs only under xcb with xdotool and presses real keys.
 */
#include "platform/desktop/x11lockkeys.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace quillet;

class TestX11LockKeys : public QObject
{
    Q_OBJECT
private slots:
    void locksReadOffWithoutAnXServer();
    void lockKeyPressTogglesStateAndSignals_data();
    void lockKeyPressTogglesStateAndSignals();
};

void TestX11LockKeys::locksReadOffWithoutAnXServer()
{
    // Skipped under xcb, where the real lock state would be read.
    if (QGuiApplication::platformName() == u"xcb")
        QSKIP("runs on a platform without X11");
    X11LockKeys locks;
    QVERIFY(!locks.isOn(LockKey::NumLock));
    QVERIFY(!locks.isOn(LockKey::CapsLock));
    QVERIFY(!locks.isOn(LockKey::ScrollLock));
}

void TestX11LockKeys::lockKeyPressTogglesStateAndSignals_data()
{
    QTest::addColumn<LockKey>("key");
    QTest::addColumn<QString>("keysym");
    QTest::newRow("caps lock") << LockKey::CapsLock << "Caps_Lock";
    QTest::newRow("num lock") << LockKey::NumLock << "Num_Lock";
}

void TestX11LockKeys::lockKeyPressTogglesStateAndSignals()
{
    QFETCH(LockKey, key);
    QFETCH(QString, keysym);
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("needs xdotool");

    X11LockKeys locks;
    QSignalSpy changed(&locks, &LockKeys::changed);
    const bool before = locks.isOn(key);
    // Presses the key twice, expecting the state to flip and then return, so the key is left as it
    // was found. Each press must give exactly one changed signal, which QTRY_COMPARE waits for
    // while the event loop runs.
    for (const bool expected : { !before, before }) {
        changed.clear();
        QCOMPARE(QProcess::execute(xdotool, { QStringLiteral("key"), keysym }), 0);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(locks.isOn(key), expected);
    }
}

QTEST_MAIN(TestX11LockKeys)
#include "tst_x11lockkeys.moc"
