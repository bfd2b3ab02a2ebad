/*
 * Tests the About box through the whole program. Each test starts a fresh ProgramFixture, opens
 * the box with the About_Quillet menu command, and checks what the box shows and does. The
 * fixture's services record opened addresses, started programs, messages and beeps, so the tests
 * assert on those records instead of on real effects. Helpers send pointer moves, find labels by
 * object name, and measure how well a label's colour reads against the painted background. The
 * icon tests step the box's timer by calling Timer1_Timer directly instead of waiting for it.
 */
#include "support/programfixture.h"

#include "about/aboutcommands.h"
#include "about/artwork.h"
#include "about/developerpage.h"
#include "about/formlabel.h"
#include "mainwindow/quillet.h"
#include "platform/desktop/registry.h"
#include "platform/forms/conversions.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <utility>

using namespace quillet;

namespace {

// A pointer move as the control under the pointer receives it.
void moveOver(QWidget* widget, QPoint at = {})
{
    // With no point given, the move lands at the widget's centre. A null point means none was
    // given, so a move at QPoint(0, 0) cannot be requested.
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    // The event is sent straight to the widget, so that control receives it whatever lies above it
    // on screen.
    QApplication::sendEvent(widget, &move);
}

FormLabel* label(QWidget* form, const char* name)
{
    auto* found = form->findChild<FormLabel*>(QString::fromLatin1(name));
    // A missing label stops the whole run at once instead of failing one check, because every
    // caller dereferences the result.
    if (!found)
        qFatal("no label %s", name);
    return found;
}

// The contrast ratio of two colours as the accessibility guidelines define it, 1 to 21.
double contrast(const QColor& first, const QColor& second)
{
    // Computes relative luminance: each channel, from 0 to 1, is made linear and then weighted,
    // with green counting the most.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter luminance plus 0.05 is divided by the darker plus 0.05. White on black gives
    // 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The picture's colour behind a part of the form, on average.
QColor meanColour(const QImage& picture, const QRect& part)
{
    double red = 0;
    double green = 0;
    double blue = 0;
    int count = 0;
    // Only the part inside the picture is averaged, so a label that reaches past the form's edge
    // is measured by its visible part.
    const QRect inside = part.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    // A part wholly outside the picture has no pixels, and gives an invalid colour instead of a
    // division by zero.
    return count ? QColor::fromRgbF(float(red / count), float(green / count), float(blue / count))
                 : QColor();
}

const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void helpAboutShowsTheBoxAsDesigned();
    void timerRunsOnlyWhileTheBoxIsShown();
    void iconFreezesUnderThePointerAndResumesWhereItStopped();
    void iconKeepsMovingWhileThePointerCrossesTheBackground();
    void hoverMarksLinksAndTheCornerControls();
    void linksOpenTheMakersPages_data();
    void linksOpenTheMakersPages();
    void boxCloses_data();
    void boxCloses();
    void developerNameAndNextOpenTheDeveloperPage_data();
    void developerNameAndNextOpenTheDeveloperPage();
    void systemInfoStartsTheProgramTheRegistryNames();
    void activatingTheMainWindowBringsTheBoxBack();
    void labelsReadOnTheirPictureUnderAnyPalette();

private:
    AboutBox* showAbout();

    std::unique_ptr<ProgramFixture> m_fixture;
};

// Each test gets its own program. If start fails, the test fails before any of its checks run.
void AboutBoxTest::init()
{
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_fixture->start());
}

void AboutBoxTest::cleanup()
{
    // Resetting ends the program that init started, before the next test's init makes a new one.
    m_fixture.reset();
}

AboutBox* AboutBoxTest::showAbout()
{
    // trigger fires the menu action as a user's choice would. The box returned is the form held by
    // the About command's holder.
    trigger(m_fixture->window().menus().About_Quillet);
    AboutBox* box = m_fixture->program().about().frmAbout().form();
    // Returns null when the box is not exposed in time; callers check the pointer before using it.
    if (!QTest::qWaitForWindowExposed(box))
        return nullptr;
    return box;
}

void AboutBoxTest::helpAboutShowsTheBoxAsDesigned()
{
    QCOMPARE(m_fixture->window().menus().About_Quillet->shortcut(),
        QKeySequence(QStringLiteral("Ctrl+D")));
    // The icon as placed before its first step: it moves from the moment the box shows, so on
    // a busy machine a step may come before the box is seen.
    const AboutBox* loaded = m_fixture->program().about().frmAbout().form();
    QCOMPARE(loaded->findChild<QWidget*>(QStringLiteral("PicIcon"))->geometry(),
        QRect(twipsToPixels(150, loaded), twipsToPixels(500, loaded), twipsToPixels(1050, loaded),
            twipsToPixels(1050, loaded)));
    AboutBox* box = showAbout();
    QVERIFY(box && box->isVisible());
    // The box that is shown is the same object that was loaded before, not a new form.
    QCOMPARE(box, loaded);
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box->size(), QSize(twipsToPixels(9000, box), twipsToPixels(6000, box)));
    QVERIFY(!box->windowIcon().isNull());

    QCOMPARE(label(box, "lblTitle")->text(), QStringLiteral("Orv Quillet"));
    QCOMPARE(label(box, "lblTitle")->foreColor(), White);
    QCOMPARE(label(box, "lblVersion")->text(), QStringLiteral("Version 1.0.0  (20 May 2014)"));
    QCOMPARE(label(box, "LblOrv")->text(), QStringLiteral("Pelmora"));
    QCOMPARE(label(box, "LblClose")->toolTip(), QStringLiteral("Close"));
    QCOMPARE(label(box, "LblNext")->text(), QStringLiteral("->"));
    QCOMPARE(label(box, "LblNext")->toolTip(), QStringLiteral("Next"));
    QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("CmdOK"))->text(), QStringLiteral("OK"));
    QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("CmdSysInfo"))->text(),
        QStringLiteral("&System Info..."));
    for (const char* link : { "LblWS", "LblFB", "LblTW", "LblOrv" }) {
        QCOMPARE(label(box, link)->foreColor(), Blue);
        QCOMPARE(label(box, link)->cursor().shape(), Qt::PointingHandCursor);
    }
    const QWidget* icon = box->findChild<QWidget*>(QStringLiteral("PicIcon"));
    // The icon's top is compared with iconTop as it stands now, since the icon may already have
    // stepped since it was placed.
    QCOMPARE(icon->geometry(),
        QRect(twipsToPixels(150, box), twipsToPixels(box->iconTop(), box), twipsToPixels(1050, box),
            twipsToPixels(1050, box)));
    QCOMPARE(QApplication::focusWidget(), box->findChild<QPushButton*>(QStringLiteral("CmdOK")));
}

void AboutBoxTest::timerRunsOnlyWhileTheBoxIsShown()
{
    FormHolder<AboutBox>& holder = m_fixture->program().about().frmAbout();
    // The main window's activation check loads the box without showing it.
    QVERIFY(!holder.isVisible());
    // A loaded but hidden box has its timer enabled but not running. Running needs the box to be
    // visible as well.
    QVERIFY(holder.form()->timerEnabled());
    QVERIFY(!holder.form()->timerRunning());

    AboutBox* box = showAbout();
    QVERIFY(box->timerRunning());
    // Hiding through the holder stops the timer, and showing again restarts it without a new load.
    holder.hide();
    QVERIFY(!box->timerRunning());
    holder.show();
    QVERIFY(box->timerRunning());
}

void AboutBoxTest::iconFreezesUnderThePointerAndResumesWhereItStopped()
{
    // Shown, but with no event loop turning in this test the box's own timer never ticks between
    // the ticks made here by hand.
    trigger(m_fixture->window().menus().About_Quillet);
    AboutBox* box = m_fixture->program().about().frmAbout().form();
    QWidget* icon = box->findChild<QWidget*>(QStringLiteral("PicIcon"));
    // Thirty ticks from the placed top of 500, at 10 a tick, give 800.
    for (int tick = 0; tick < 30; ++tick)
        box->Timer1_Timer();
    QCOMPARE(box->iconTop(), 800.0f);
    QCOMPARE(icon->y(), twipsToPixels(800, box));

    // Moving over the icon disables the timer, and iconTop stays at 800.
    moveOver(icon);
    QVERIFY(!box->timerEnabled());
    QVERIFY(!box->timerRunning());
    QCOMPARE(box->iconTop(), 800.0f);

    // Moving within a control that is no link counts as neither the icon nor the background.
    moveOver(label(box, "lblVersion"));
    QVERIFY(!box->timerEnabled());

    // A point 2 pixels in from the left edge, halfway down, falls on the background. Moving there
    // re-enables the timer without moving the icon.
    moveOver(box, QPoint(2, box->height() / 2));
    QVERIFY(box->timerEnabled());
    QVERIFY(box->timerRunning());
    QCOMPARE(box->iconTop(), 800.0f);
    // The next tick continues from 800 in the downward direction, giving 810.
    box->Timer1_Timer();
    QCOMPARE(box->iconTop(), 810.0f);
    QVERIFY(box->iconMovingDown());
}

void AboutBoxTest::iconKeepsMovingWhileThePointerCrossesTheBackground()
{
    AboutBox* box = showAbout();
    QVERIFY(box);
    const float start = box->iconTop();
    // Moves far more often than the timer ticks; each asks for the timer again.
    for (int move = 0; move < 40; ++move) {
        // y cycles from 2 to 11 near the top-left corner, which is background. qWait turns the
        // event loop so the box's timer can tick between moves.
        moveOver(box, QPoint(2, 2 + move % 10));
        QTest::qWait(5);
    }
    // Only a change is checked, not its size, because the number of ticks depends on timing.
    QVERIFY(box->iconTop() != start);
}

void AboutBoxTest::hoverMarksLinksAndTheCornerControls()
{
    AboutBox* box = showAbout();
    // Both links hovered in turn stay underlined until the pointer reaches the background, while a
    // link never hovered gets no underline.
    moveOver(label(box, "LblWS"));
    moveOver(label(box, "LblOrv"));
    QVERIFY(label(box, "LblWS")->font().underline());
    QVERIFY(label(box, "LblOrv")->font().underline());
    QVERIFY(!label(box, "LblFB")->font().underline());
    moveOver(label(box, "LblNext"));
    // Hovering LblNext makes it grow to 12 points and turn red, while LblClose, not hovered, stays
    // white.
    QCOMPARE(label(box, "LblNext")->font().pointSizeF(), 12.0);
    QCOMPARE(label(box, "LblNext")->foreColor(), Red);
    QCOMPARE(label(box, "LblClose")->foreColor(), White);

    // Back on the background, every link and both corner controls return to plain: 10 points,
    // white and not underlined.
    moveOver(box, QPoint(2, box->height() / 2));
    for (const char* link : { "LblWS", "LblFB", "LblTW", "LblOrv" })
        QVERIFY(!label(box, link)->font().underline());
    for (const char* corner : { "LblNext", "LblClose" }) {
        QCOMPARE(label(box, corner)->font().pointSizeF(), 10.0);
        QCOMPARE(label(box, corner)->foreColor(), White);
    }
}

void AboutBoxTest::linksOpenTheMakersPages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QUrl>("url");
    // Each row pairs a link label with the address its click must open.
    QTest::newRow("web site") << "LblWS" << QUrl(QStringLiteral("https://www.example.com"));
    QTest::newRow("facebook") << "LblFB"
                              << QUrl(QStringLiteral("https://social.example.org/orvquillet"));
    QTest::newRow("twitter") << "LblTW"
                             << QUrl(QStringLiteral("https://microblog.example.net/orvquillet"));
}

void AboutBoxTest::linksOpenTheMakersPages()
{
    QFETCH(QString, link);
    QFETCH(QUrl, url);
    AboutBox* box = showAbout();
    FormLabel* control = label(box, qPrintable(link));
    QCOMPARE(QStringLiteral("https://") + control->text(), url.toString());
    QTest::mouseClick(control, Qt::LeftButton);
    // The fixture records the opened address exactly once, and the box stays open afterwards.
    QCOMPARE(m_fixture->services.openedUrls, QList<QUrl> { url });
    QVERIFY(box->isVisible());
}

void AboutBoxTest::boxCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "click CmdOK";
    QTest::newRow("close control") << "click LblClose";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Enter on the system info button") << "Enter CmdSysInfo";
}

void AboutBoxTest::boxCloses()
{
    QFETCH(QString, how);
    AboutBox* box = showAbout();
    QPointer<AboutBox> watch(box);
    // Each row closes the box in its own way: a click, Esc, Enter on the focused OK button, or
    // Enter sent to the System Info button.
    if (how == QStringLiteral("click CmdOK"))
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
    else if (how == QStringLiteral("click LblClose"))
        QTest::mouseClick(label(box, "LblClose"), Qt::LeftButton);
    else if (how == QStringLiteral("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QStringLiteral("Enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        QTest::keyClick(box->findChild<QPushButton*>(QStringLiteral("CmdSysInfo")), Qt::Key_Enter);

    // The holder reports the box unloaded at once, but the object itself is deleted later, so the
    // QPointer is polled with QTRY. Even the Enter row aimed at System Info closes the box without
    // starting any program or showing a message.
    QVERIFY(!m_fixture->program().about().frmAbout().isLoaded());
    QVERIFY(m_fixture->services.startedPrograms.isEmpty());
    QVERIFY(m_fixture->services.messages.isEmpty());
    QTRY_VERIFY(watch.isNull());
}

void AboutBoxTest::developerNameAndNextOpenTheDeveloperPage_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("developer's name") << "LblOrv";
    QTest::newRow("next") << "LblNext";
}

void AboutBoxTest::developerNameAndNextOpenTheDeveloperPage()
{
    QFETCH(QString, control);
    AboutBox* box = showAbout();
    // Both the name and the arrow open the developer page without opening any address, and the
    // About box stays visible under the page.
    QTest::mouseClick(label(box, qPrintable(control)), Qt::LeftButton);
    FormHolder<DeveloperPage>& page = m_fixture->program().about().FrmOrv();
    QVERIFY(page.isVisible());
    QVERIFY(box->isVisible());
    QVERIFY(m_fixture->services.openedUrls.isEmpty());
}

void AboutBoxTest::systemInfoStartsTheProgramTheRegistryNames()
{
    Registry& registry = m_fixture->program().registry();
    // The registry is cleared and then given only the entry that System Info looks up, so the
    // program started must be that path.
    registry = Registry();
    registry.setString(HKEY_LOCAL_MACHINE, systemInformationKeyPath(), systemInformationValueName(),
        QStringLiteral("/opt/tools/sysinfo"));
    AboutBox* box = showAbout();
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("CmdSysInfo")), Qt::LeftButton);
    QCOMPARE(
        m_fixture->services.startedPrograms, QStringList { QStringLiteral("/opt/tools/sysinfo") });
    QVERIFY(m_fixture->services.messages.isEmpty());
    QVERIFY(box->isVisible());
}

void AboutBoxTest::activatingTheMainWindowBringsTheBoxBack()
{
    AboutBox* box = showAbout();
    const int beeps = m_fixture->services.beeps;
    // Activating the main window while the box is shown beeps once and brings the box back. The
    // change of active window arrives later, so it is polled.
    m_fixture->window().Form_Activate();
    QCOMPARE(m_fixture->services.beeps, beeps + 1);
    QVERIFY(box->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), box);
}

void AboutBoxTest::labelsReadOnTheirPictureUnderAnyPalette()
{
    // A dark desktop: light text on dark windows, and a dark highlight text.
    const QPalette before = QApplication::palette();
    // The guard restores the original palette even if a check fails partway, so later tests run
    // with the normal palette.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x2d2d2d));
    dark.setColor(QPalette::WindowText, QColor(0xd0d0d0));
    dark.setColor(QPalette::Text, QColor(0xd0d0d0));
    dark.setColor(QPalette::HighlightedText, QColor(0x202020));
    QApplication::setPalette(dark);

    AboutBox* box = showAbout();
    // Clicking Next shows the developer page, whose labels are measured as well.
    QTest::mouseClick(label(box, "LblNext"), Qt::LeftButton);
    DeveloperPage* page = m_fixture->program().about().FrmOrv().form();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    const std::pair<QWidget*, void (*)(QPainter&, const QRectF&)> forms[]
        = { { box, paintAboutBackground }, { page, paintDeveloperBackground } };
    for (const auto& [form, paintPicture] : forms) {
        // Each form's background is painted alone into an image of the form's size, so the average
        // comes from the picture only, not from the labels drawn over it.
        QImage picture(form->size(), QImage::Format_RGB32);
        QPainter painter(&picture);
        paintPicture(painter, QRectF(picture.rect()));
        painter.end();
        for (const FormLabel* shown : form->findChildren<FormLabel*>()) {
            // A layered title reads by its three copies together, in the colours drawn for it.
            if (shown->text().isEmpty() || shown->objectName().contains(u'('))
                continue;
            // Each label needs a contrast of at least 3 against the mean colour behind it. A
            // failure names the label, its form and the ratio.
            const double ratio
                = contrast(shown->foreColor(), meanColour(picture, shown->geometry()));
            QVERIFY2(ratio >= 3,
                qPrintable(QStringLiteral("%1 on %2: contrast %3")
                               .arg(shown->objectName(), form->objectName())
                               .arg(ratio)));
        }
    }
}

QTEST_MAIN(AboutBoxTest)
#include "tst_aboutbox.moc"
