/*
 * Drives the developer page of the About dialog inside a started program. Each test opens the
 * About box from the main window's menu and clicks its next label to reach the page. It then
 * checks the page's look, hover marks, link clicks, closing and keyboard handling. A fresh
 * ProgramFixture is made before each test and dropped after it, so no window or page state carries
 * over between tests. Opened links and beeps are read back from the fixture's services.
 */
#include "support/programfixture.h"

#include "about/aboutcommands.h"
#include "about/formlabel.h"
#include "mainwindow/quillet.h"
#include "platform/forms/conversions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace quillet;

namespace {

// Sends a move with no button pressed to the widget, at its centre unless a point is given. A null
// QPoint is (0,0), so the top-left corner itself cannot be asked for and falls back to the centre.
void moveOver(QWidget* widget, QPoint at = {})
{
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Searches the whole child tree by object name and ends the entire run when the label is missing,
// so callers never use a null pointer.
FormLabel* label(QWidget* form, const QString& name)
{
    auto* found = form->findChild<FormLabel*>(name);
    if (!found)
        qFatal("no label %s", qPrintable(name));
    return found;
}

// Object names of the five link labels, each expected to be blue and to show a pointing-hand
// cursor.
const QStringList Links { "LblGM", "LblHM", "LblFB", "LblTW", "LblWS" };

} // namespace

class DeveloperPageTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageShowsItsLayeredTitleAndContacts();
    void hoverMarksLinksAndTheCornerControls();
    void linksOpenTheirPages_data();
    void linksOpenTheirPages();
    void pageCloses_data();
    void pageCloses();
    void letterKeyLeavesThePageOpen();
    void activatingTheMainWindowBringsThePageBackFirst();

private:
    DeveloperPage* showPage();

    std::unique_ptr<ProgramFixture> m_fixture;
};

// Runs before every test function; if start fails, the test stops before any page is opened.
void DeveloperPageTest::init()
{
    m_fixture = std::make_unique<ProgramFixture>();
    QVERIFY(m_fixture->start());
}

void DeveloperPageTest::cleanup()
{
    m_fixture.reset();
}

// Opens the page the way a user does: the About menu item, then a click on the next label in the
// About box. Returns null when the page is not exposed in time.
DeveloperPage* DeveloperPageTest::showPage()
{
    m_fixture->window().menus().About_Quillet->trigger();
    AboutBox* box = m_fixture->program().about().frmAbout().form();
    QTest::mouseClick(label(box, QStringLiteral("LblNext")), Qt::LeftButton);
    // The page form is taken only after the click that brings it up.
    DeveloperPage* page = m_fixture->program().about().FrmOrv().form();
    if (!QTest::qWaitForWindowExposed(page))
        return nullptr;
    return page;
}

void DeveloperPageTest::pageShowsItsLayeredTitleAndContacts()
{
    DeveloperPage* page = showPage();
    QVERIFY(page);
    QCOMPARE(page->windowTitle(), QStringLiteral("About"));
    QVERIFY(page->windowFlags() & Qt::FramelessWindowHint);
    // The size is given in twips, 9000 by 6000, and converted for this widget, so the expected
    // pixels follow the display's resolution.
    QCOMPARE(page->size(), QSize(twipsToPixels(9000, page), twipsToPixels(6000, page)));

    // Back to front: magenta, white, green, each a little lower and further right.
    const QList<QColor> colours { QColor(255, 0, 255), QColor(255, 255, 255), QColor(30, 150, 30) };
    // Child order is stacking order from back to front, so each Label1 copy must appear later in
    // the list than the one before it.
    const QList<QObject*> order = page->children();
    qsizetype previous = -1;
    for (int layer = 0; layer < 3; ++layer) {
        FormLabel* copy = label(page, QStringLiteral("Label1(%1)").arg(layer));
        QCOMPARE(copy->text(), QStringLiteral("Pelmora"));
        QCOMPARE(copy->foreColor(), colours[layer]);
        QCOMPARE(copy->font().pointSizeF(), 29.25);
        QVERIFY(order.indexOf(copy) > previous);
        previous = order.indexOf(copy);
        QCOMPARE(label(page, QStringLiteral("Label2(%1)").arg(layer))->foreColor(), colours[layer]);
    }
    QCOMPARE(label(page, QStringLiteral("Label3"))->text(), QStringLiteral("Mobile # :"));
    QCOMPARE(label(page, QStringLiteral("Label5"))->text(), QStringLiteral("E-mail :"));
    // Only checks that the text ends with the sign.
    QVERIFY(label(page, QStringLiteral("Label6"))->text().endsWith(u'@'));
    QCOMPARE(label(page, QStringLiteral("LblBack"))->text(), QStringLiteral("<-"));
    QCOMPARE(label(page, QStringLiteral("LblBack"))->toolTip(), QStringLiteral("Back"));
    QCOMPARE(label(page, QStringLiteral("LblClose"))->toolTip(), QStringLiteral("Close"));
    for (const QString& link : Links) {
        QCOMPARE(label(page, link)->foreColor(), QColor(0, 0, 255));
        QCOMPARE(label(page, link)->cursor().shape(), Qt::PointingHandCursor);
    }
}

void DeveloperPageTest::hoverMarksLinksAndTheCornerControls()
{
    DeveloperPage* page = showPage();
    moveOver(label(page, QStringLiteral("LblHM")));
    QVERIFY(label(page, QStringLiteral("LblHM"))->font().underline());
    moveOver(label(page, QStringLiteral("LblBack")));
    QCOMPARE(label(page, QStringLiteral("LblBack"))->font().pointSizeF(), 12.0);
    QCOMPARE(label(page, QStringLiteral("LblBack"))->foreColor(), QColor(255, 0, 0));

    // A point just inside the page's right edge, halfway down, is over the page itself. Moving
    // there must clear both hover marks: the link loses its underline and the back label returns
    // to 10 points and white.
    moveOver(page, QPoint(page->width() - 3, page->height() / 2));
    QVERIFY(!label(page, QStringLiteral("LblHM"))->font().underline());
    QCOMPARE(label(page, QStringLiteral("LblBack"))->font().pointSizeF(), 10.0);
    QCOMPARE(label(page, QStringLiteral("LblBack"))->foreColor(), QColor(255, 255, 255));
}

void DeveloperPageTest::linksOpenTheirPages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("first mail service")
        << "LblGM" << QUrl(QStringLiteral("https://www.example.net"));
    QTest::newRow("second mail service")
        << "LblHM" << QUrl(QStringLiteral("https://www.example.org"));
    QTest::newRow("facebook") << "LblFB"
                              << QUrl(QStringLiteral("https://social.example.org/pelmora"));
    QTest::newRow("twitter") << "LblTW"
                             << QUrl(QStringLiteral("https://microblog.example.net/pelmora"));
    QTest::newRow("web site") << "LblWS" << QUrl(QStringLiteral("https://www.example.com"));
}

void DeveloperPageTest::linksOpenTheirPages()
{
    QFETCH(QString, link);
    QFETCH(QUrl, url);
    DeveloperPage* page = showPage();
    FormLabel* control = label(page, link);
    QVERIFY(!control->text().contains(QStringLiteral("://")));
    QVERIFY(url.host().endsWith(control->text().section(u'/', 0, 0).section(u'.', -2)));
    QTest::mouseClick(control, Qt::LeftButton);
    // Exactly one URL is opened, and clicking a link leaves the page up.
    QCOMPARE(m_fixture->services.openedUrls, QList<QUrl> { url });
    QVERIFY(page->isVisible());
}

void DeveloperPageTest::pageCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("aboutBoxStays");
    QTest::newRow("back") << "LblBack" << true;
    QTest::newRow("close closes both") << "LblClose" << false;
    QTest::newRow("Esc") << "Esc" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("keypad Enter") << "keypad Enter" << true;
}

// Back, Esc and both Enter keys unload only the developer page and leave the About box loaded and
// visible; Close unloads both.
void DeveloperPageTest::pageCloses()
{
    QFETCH(QString, how);
    QFETCH(bool, aboutBoxStays);
    DeveloperPage* page = showPage();
    if (how.startsWith(QStringLiteral("Lbl")))
        QTest::mouseClick(label(page, how), Qt::LeftButton);
    else if (how == QStringLiteral("Esc"))
        QTest::keyClick(page, Qt::Key_Escape);
    else if (how == QStringLiteral("Enter"))
        QTest::keyClick(page, Qt::Key_Return);
    else
        QTest::keyClick(page, Qt::Key_Enter, Qt::KeypadModifier);

    AboutCommands& about = m_fixture->program().about();
    QVERIFY(!about.FrmOrv().isLoaded());
    QCOMPARE(about.frmAbout().isLoaded(), aboutBoxStays);
    if (aboutBoxStays)
        QVERIFY(about.frmAbout().form()->isVisible());
}

// Keys other than Esc and Enter are ignored: the page stays loaded and shown.
void DeveloperPageTest::letterKeyLeavesThePageOpen()
{
    DeveloperPage* page = showPage();
    QTest::keyClick(page, Qt::Key_A);
    QTest::keyClick(page, Qt::Key_Space);
    QVERIFY(m_fixture->program().about().FrmOrv().isLoaded());
    QVERIFY(page->isVisible());
}

// Activating the main window while the page is up must beep exactly once and then make the page
// active again. QTRY_COMPARE waits because the activation comes through the event loop.
void DeveloperPageTest::activatingTheMainWindowBringsThePageBackFirst()
{
    DeveloperPage* page = showPage();
    const int beeps = m_fixture->services.beeps;
    m_fixture->window().Form_Activate();
    QCOMPARE(m_fixture->services.beeps, beeps + 1);
    QTRY_COMPARE(QApplication::activeWindow(), page);
}

QTEST_MAIN(DeveloperPageTest)
#include "tst_developerpage.moc"
