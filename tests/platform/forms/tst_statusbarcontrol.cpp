/*
 * Tests StatusBarControl against FakeServices, which supplies the lock-key states and the clock.
 * The control numbers its panels from 1 and sizes them in twips. The tests cover inserting panels,
 * laying out fixed and spring panels, letting the count panel grow, enabling lock panels,
 * redrawing, reporting clicks, clock text and the clock timer. Most tests build the program's
 * seven-panel layout with addProgramPanels and then compare panelRect with widths worked out from
 * twips. The clock tests read the time and date through the panels' text and the timer through the
 * event dispatcher.
 */
#include "platform/forms/statusbarcontrol.h"
#include "support/fakeservices.h"

#include <QAbstractEventDispatcher>
#include <QLocale>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace quillet;

namespace {

// Lays out the program's seven panels: spring caption, three lock keys, time, date, count.
void addProgramPanels(StatusBarControl& bar)
{
    // A new bar already holds one text panel, so these inserts append after it, and that first
    // panel becomes the spring caption.
    bar.addPanel(2, PanelStyle::NumLock);
    bar.addPanel(3, PanelStyle::CapsLock);
    bar.addPanel(4, PanelStyle::ScrollLock);
    bar.addPanel(5, PanelStyle::Time);
    bar.addPanel(6, PanelStyle::Date);
    bar.addPanel(7);
    bar.panel(1).setAutoSize(PanelAutoSize::Spring);
    // 1000 twips is about 67 pixels at 96 dpi; panels 2 to 4 are 700 twips, 47 pixels, panels 5
    // and 6 are 1500 twips, 100 pixels, and the count is 2500 twips, 167 pixels.
    bar.panel(1).setMinWidth(1000);
    for (const int index : { 2, 3, 4 })
        bar.panel(index).setWidth(700);
    bar.panel(5).setWidth(1500);
    bar.panel(6).setWidth(1500);
    bar.panel(7).setWidth(2500);
}

int pixels(const StatusBarControl& bar, int twips)
{
    // Uses the bar's own horizontal logical dpi, 1440 twips to the inch, rounded to the nearest
    // pixel.
    return qRound(twips * bar.logicalDpiX() / 1440.0);
}

// The interval of the one timer the control runs, or -1 when it runs none.
int clockInterval(StatusBarControl& bar)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&bar);
    // Two or more timers also read as -1, so a stray second timer fails the interval checks.
    return timers.size() == 1 ? timers.first().interval : -1;
}

} // namespace

class TestStatusBarControl : public QObject
{
    Q_OBJECT
private slots:
    void addPanelInsertsAtIndexAndShiftsTheRest();
    void springPanelTakesWhatVisiblePanelsLeave_data();
    void springPanelTakesWhatVisiblePanelsLeave();
    void countPanelGrowsToShowItsWholeText_data();
    void countPanelGrowsToShowItsWholeText();
    void lockPanelIsEnabledExactlyWhileItsLockIsOn_data();
    void lockPanelIsEnabledExactlyWhileItsLockIsOn();
    void lockChangeRedrawsPanelDimmedOrNormal();
    void clickReportsThePanelUnderPressAndRelease_data();
    void clickReportsThePanelUnderPressAndRelease();
    void clockPanelsShowTheServicesClock();
    void clockTimerRunsOnlyWhileAClockPanelShows();
};

void TestStatusBarControl::addPanelInsertsAtIndexAndShiftsTheRest()
{
    FakeServices services;
    StatusBarControl bar(services);
    QCOMPARE(bar.panelCount(), 1);
    QCOMPARE(bar.panel(1).style(), PanelStyle::Text);

    bar.panel(1).setText(QStringLiteral("first"));
    // addPanel inserts before the panel now at that index and shifts the rest up. Here [first]
    // becomes [first, time], then [first, caps, time], then [front, first, caps, time]. The
    // references it returns stay valid and report their new index.
    auto& time = bar.addPanel(2, PanelStyle::Time);
    auto& caps = bar.addPanel(2, PanelStyle::CapsLock);
    auto& front = bar.addPanel(1);
    QCOMPARE(bar.panelCount(), 4);
    QCOMPARE(front.index(), 1);
    QCOMPARE(bar.panel(2).text(), QStringLiteral("first"));
    QCOMPARE(caps.index(), 3);
    QCOMPARE(&bar.panel(3), &caps);
    QCOMPARE(time.index(), 4);
    QCOMPARE(bar.panel(4).style(), PanelStyle::Time);

    // Indices 1 to count + 1 may be inserted at, so with four panels 0 and 6 throw, panel(5)
    // throws, and a throw leaves the count unchanged.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.addPanel(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.addPanel(6));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.panel(5));
    QCOMPARE(bar.panelCount(), 4);
}

void TestStatusBarControl::springPanelTakesWhatVisiblePanelsLeave_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("barWidth");
    QTest::newRow("all shown") << QList<int> {} << 1000;
    QTest::newRow("hidden lock and date panels") << QList<int> { 3, 6 } << 1000;
    QTest::newRow("only caption and count") << QList<int> { 2, 3, 4, 5, 6 } << 1000;
    QTest::newRow("too narrow: spring keeps its minimum") << QList<int> {} << 300;
}

// Hidden panels get empty rectangles and take no room. Visible ones sit side by side from x = 0,
// and each fixed panel keeps its width in pixels. The spring takes what is left, but never less
// than its 1000-twip minimum: in a 300-pixel bar at 96 dpi the fixed panels alone need 508 pixels,
// so the spring stays at 67 and the bar overflows.
void TestStatusBarControl::springPanelTakesWhatVisiblePanelsLeave()
{
    QFETCH(QList<int>, hidden);
    QFETCH(int, barWidth);
    FakeServices services;
    StatusBarControl bar(services);
    addProgramPanels(bar);
    bar.resize(barWidth, 20);
    for (const int index : hidden)
        bar.panel(index).setVisible(false);

    int fixed = 0;
    int x = 0;
    for (int index = 1; index <= bar.panelCount(); ++index) {
        const QRect rect = bar.panelRect(index);
        if (hidden.contains(index)) {
            QVERIFY2(rect.isEmpty(), qPrintable(QString::number(index)));
            continue;
        }
        QCOMPARE(rect.left(), x); // side by side, with no room kept for hidden panels
        x += rect.width();
        if (index > 1) {
            QCOMPARE(rect.width(), pixels(bar, bar.panel(index).width()));
            fixed += rect.width();
        }
    }
    QCOMPARE(bar.panelRect(1).width(), std::max(barWidth - fixed, pixels(bar, 1000)));
}

void TestStatusBarControl::countPanelGrowsToShowItsWholeText_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("barWidth");
    QTest::newRow("short count, designed width") << QStringLiteral("0") << 1000;
    QTest::newRow("nine digits") << QStringLiteral("212180103") << 1000;
    QTest::newRow("ten digits in a narrow window") << QStringLiteral("2147483647") << 560;
    QTest::newRow("a count wider than the caption's room")
        << QStringLiteral("123456789012345678901234567890") << 700;
}

// The count panel grows only as far as its text needs.
void TestStatusBarControl::countPanelGrowsToShowItsWholeText()
{
    QFETCH(QString, count);
    QFETCH(int, barWidth);
    FakeServices services;
    StatusBarControl bar(services);
    addProgramPanels(bar);
    bar.resize(barWidth, 20);
    const QString text = QStringLiteral("No. of Characters: ") + count;
    bar.panel(7).setText(text);

    const QRect shown = bar.panelRect(7);
    const int needed = bar.fontMetrics().horizontalAdvance(text);
    const int designed = pixels(bar, 2500);
    // The whole text inside the panel, which keeps its width where the text fits.
    QVERIFY2(shown.width() > needed,
        qPrintable(QStringLiteral("%1 px for %2").arg(shown.width()).arg(needed)));
    // The designed width is checked only when the text fits with more than 10 pixels to spare,
    // since a narrower margin may make the panel grow.
    if (needed + 10 < designed)
        QCOMPARE(shown.width(), designed);
    // The caption panel gives way, below its minimum if need be: the count reaches no further
    // right than a panel of its own width would.
    int fixed = 0;
    for (int index = 2; index <= 6; ++index)
        fixed += pixels(bar, bar.panel(index).width());
    // What the spring would get with the count at its designed width. At 96 dpi in a 560-pixel bar
    // that is max(560 - 341 - 167, 67) = 67. The count's growth is then taken from this room, down
    // to 0.
    const int springRoom = std::max(barWidth - fixed - designed, pixels(bar, 1000));
    QCOMPARE(bar.panelRect(1).width(), std::max(springRoom - (shown.width() - designed), 0));
    if (bar.panelRect(1).width() > 0)
        QCOMPARE(shown.right() + 1, std::max(barWidth, pixels(bar, 1000) + fixed + designed));
}

void TestStatusBarControl::lockPanelIsEnabledExactlyWhileItsLockIsOn_data()
{
    QTest::addColumn<PanelStyle>("style");
    QTest::addColumn<LockKey>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("num lock") << PanelStyle::NumLock << LockKey::NumLock << "NUM";
    QTest::newRow("caps lock") << PanelStyle::CapsLock << LockKey::CapsLock << "CAPS";
    QTest::newRow("scroll lock") << PanelStyle::ScrollLock << LockKey::ScrollLock << "SCRL";
}

// Each lock panel shows its fixed label. Turning the other two locks on first shows that the panel
// follows only its own key, and panel 1, a plain text panel, stays enabled throughout.
void TestStatusBarControl::lockPanelIsEnabledExactlyWhileItsLockIsOn()
{
    QFETCH(PanelStyle, style);
    QFETCH(LockKey, key);
    QFETCH(QString, label);
    FakeServices services;
    StatusBarControl bar(services);
    auto& panel = bar.addPanel(2, style);
    QCOMPARE(panel.text(), label);

    // The other locks must not light this panel.
    for (const LockKey other : { LockKey::NumLock, LockKey::CapsLock, LockKey::ScrollLock }) {
        if (other != key)
            services.locks.set(other, true);
    }
    QVERIFY(!panel.isEnabled());
    services.locks.set(key, true);
    QVERIFY(panel.isEnabled());
    services.locks.set(key, false);
    QVERIFY(!panel.isEnabled());
    QVERIFY(bar.panel(1).isEnabled());
}

// The screen grab is compared with what the panel draws now. QTRY_COMPARE polls until they match,
// so a lock change must schedule a repaint without the test asking for one.
void TestStatusBarControl::lockChangeRedrawsPanelDimmedOrNormal()
{
    FakeServices services;
    QWidget window;
    auto* bar = new StatusBarControl(services, &window);
    addProgramPanels(*bar);
    auto* layout = new QVBoxLayout(&window);
    layout->addStretch();
    layout->addWidget(bar);
    window.resize(800, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // What the window shows of the Caps Lock panel, against what the panel would draw now.
    const QRect caps = bar->panelRect(3);
    const QPoint topLeft = bar->mapTo(&window, caps.topLeft());
    const auto shown = [&] {
        return window.screen()
            ->grabWindow(window.winId(), topLeft.x(), topLeft.y(), caps.width(), caps.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn
        = [&] { return bar->grab(caps).toImage().convertToFormat(QImage::Format_RGB32); };

    const QImage off = drawn();
    QTRY_COMPARE(shown(), off);
    services.locks.set(LockKey::CapsLock, true);
    const QImage on = drawn();
    // The enabled and dimmed looks must differ, or every comparison that follows would pass
    // whether or not a redraw happened.
    QVERIFY(on != off);
    QTRY_COMPARE(shown(), on);
    services.locks.set(LockKey::CapsLock, false);
    QTRY_COMPARE(shown(), off);
}

void TestStatusBarControl::clickReportsThePanelUnderPressAndRelease_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("pressOn");
    QTest::addColumn<int>("releaseOn");
    QTest::addColumn<int>("reported"); // 0: no click

    QTest::newRow("caption") << QList<int> {} << 1 << 1 << 1;
    QTest::newRow("scroll lock") << QList<int> {} << 4 << 4 << 4;
    QTest::newRow("count, last") << QList<int> {} << 7 << 7 << 7;
    QTest::newRow("date after hidden panels") << QList<int> { 2, 3, 5 } << 6 << 6 << 6;
    QTest::newRow("dragged off the panel") << QList<int> {} << 2 << 3 << 0;
}

// Press and release land on panel centres. panelClicked carries the panel's index, and it is sent
// once only when both land on the same panel. With panels hidden, indices still count them, so the
// date stays at 6.
void TestStatusBarControl::clickReportsThePanelUnderPressAndRelease()
{
    QFETCH(QList<int>, hidden);
    QFETCH(int, pressOn);
    QFETCH(int, releaseOn);
    QFETCH(int, reported);
    FakeServices services;
    StatusBarControl bar(services);
    addProgramPanels(bar);
    bar.resize(800, 20);
    for (const int index : hidden)
        bar.panel(index).setVisible(false);
    QSignalSpy clicked(&bar, &StatusBarControl::panelClicked);

    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.panelRect(pressOn).center());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.panelRect(releaseOn).center());

    if (reported == 0) {
        QCOMPARE(clicked.count(), 0);
    } else {
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), reported);
    }
}

void TestStatusBarControl::clockPanelsShowTheServicesClock()
{
    // The expected texts rely on the C locale's formats, so any other locale skips the test
    // instead of failing it.
    if (QLocale::system().name() != u"C")
        QSKIP("expects the C locale that the test runner sets");
    FakeServices services;
    StatusBarControl bar(services);
    addProgramPanels(bar);

    // The long time format is "HH:mm:ss t": the time zone is left out.
    QCOMPARE(bar.panel(5).text(), QStringLiteral("15:09:26"));
    QCOMPARE(bar.panel(6).text(), QStringLiteral("14 Mar 2026"));
    // A new clock value shows on the next read of the text, with no timer tick needed.
    services.clock = QDateTime(QDate(2027, 1, 2), QTime(0, 0, 5));
    QCOMPARE(bar.panel(5).text(), QStringLiteral("00:00:05"));
    QCOMPARE(bar.panel(6).text(), QStringLiteral("2 Jan 2027"));
}

// The timer runs only while the bar and at least one clock panel are visible, and fires at the
// next change the visible panels can show. At 15:09:26.250 the time panel needs the next second,
// 750 ms away; the date alone needs the next minute, 60000 - 26250 = 33750 ms away. Hiding the
// window stops the timer, and showing it again starts it.
void TestStatusBarControl::clockTimerRunsOnlyWhileAClockPanelShows()
{
    if (QLocale::system().name() != u"C")
        QSKIP("expects the C locale, whose time shows seconds");
    FakeServices services;
    services.clock = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 250));
    QWidget window;
    auto* bar = new StatusBarControl(services, &window);
    addProgramPanels(*bar);
    bar->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(clockInterval(*bar), -1); // the status bar itself is hidden

    bar->show();
    QCOMPARE(clockInterval(*bar), 750); // to the next second

    bar->panel(5).setVisible(false);
    QCOMPARE(clockInterval(*bar), 60000 - 26250); // the date alone: to the next minute

    bar->panel(6).setVisible(false);
    QCOMPARE(clockInterval(*bar), -1);

    bar->panel(5).setVisible(true);
    QCOMPARE(clockInterval(*bar), 750);
    window.hide();
    QCOMPARE(clockInterval(*bar), -1);
    window.show();
    QCOMPARE(clockInterval(*bar), 750);
}

QTEST_MAIN(TestStatusBarControl)
#include "tst_statusbarcontrol.moc"
