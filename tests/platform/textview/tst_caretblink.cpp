/*
 * Checks that a CaretBlinkLimit stops the caret blinking after a pause with no input, by setting
 * the application's cursor flash time to 0, and brings back the 200 ms flash time on a key press,
 * a focus change or a shortcut key. BlinkCounter measures blinking as the timer events that reach
 * the editor during a wait. init sets the flash time before each test, so every test starts with a
 * blinking caret.
 */
#include "platform/textview/caretblinklimit.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quillet;

namespace {

// Counts the blinks of the editor's caret: the timer events of the view that draws it.
class BlinkCounter : public QObject
{
public:
    explicit BlinkCounter(QWidget& editor) { editor.installEventFilter(this); }
    int blinksDuring(int milliseconds)
    {
        // Resetting first makes each call count only the events of its own wait.
        m_blinks = 0;
        QTest::qWait(milliseconds);
        return m_blinks;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++m_blinks;
        // Returning false lets every timer event go on to the editor, so counting never stops the
        // blinking it measures.
        return false;
    }

private:
    int m_blinks = 0;
};

} // namespace

class CaretBlinkTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QApplication::setCursorFlashTime(200); }
    void caretRestsAfterThePauseAndBlinksAgainOnInput();
    void aDesktopWithoutBlinkingIsLeftAlone();
};

void CaretBlinkTest::caretRestsAfterThePauseAndBlinksAgainOnInput()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new TextBox;
    auto* line = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(line);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    BlinkCounter counter(*box);
    // The caret blinks before the limit exists, so no blinks later on is the limit's doing.
    QVERIFY(counter.blinksDuring(300) > 0);

    CaretBlinkLimit limit(300);
    QTRY_VERIFY(!limit.blinking());
    QCOMPARE(QApplication::cursorFlashTime(), 0);
    QCOMPARE(counter.blinksDuring(300), 0);

    QTest::keyClick(box, Qt::Key_A);
    // A key press brings blinking back at once, with the 200 ms that the desktop had.
    QVERIFY(limit.blinking());
    QCOMPARE(QApplication::cursorFlashTime(), 200);
    QVERIFY(counter.blinksDuring(250) > 0);
    QCOMPARE(box->text(), QStringLiteral("a"));

    // Input anywhere counts, and a caret that gains the focus while resting blinks at once.
    QTRY_VERIFY(!limit.blinking());
    line->setFocus();
    QVERIFY(limit.blinking());
    QCOMPARE(QApplication::cursorFlashTime(), 200);

    // A key that a menu shortcut takes is input too.
    QAction shortcut(&window);
    shortcut.setShortcut(Qt::Key_F5);
    window.addAction(&shortcut);
    QSignalSpy triggered(&shortcut, &QAction::triggered);
    QTRY_VERIFY(!limit.blinking());
    QTest::keyClick(box, Qt::Key_F5);
    QCOMPARE(triggered.size(), 1);
    QVERIFY(limit.blinking());
}

void CaretBlinkTest::aDesktopWithoutBlinkingIsLeftAlone()
{
    QApplication::setCursorFlashTime(0);
    CaretBlinkLimit limit(50);
    // Twice the limit's pause goes by, yet the limit reports no rest and leaves the flash time at
    // 0.
    QTest::qWait(100);
    QVERIFY(limit.blinking());
    QCOMPARE(QApplication::cursorFlashTime(), 0);
}

QTEST_MAIN(CaretBlinkTest)
#include "tst_caretblink.moc"
