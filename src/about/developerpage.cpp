/*
 * Builds the borderless developer page in code: a shadowed name and place made of stacked labels,
 * the contact rows, and back and close glyphs, all over a cached painted background. As in the
 * About box, link labels and glyphs are handed to HoverControls, whose clicks return to clicked,
 * and pointer moves over the bare background reset the hover state. The page keeps two holders:
 * its own, which back, close and the keys unload, and the About box's, which close also unloads.
 * It has no timer and no focusable child.
 */
#include "developerpage.h"

#include "contactdetails.h"
#include "formlabel.h"
#include "hovercontrols.h"

#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/form.h"
#include "platform/forms/screenfit.h"

#include <QKeyEvent>
#include <QPainter>

namespace quillet {

namespace {

// The same 9000 by 6000 twip client area as the About box, with the same 3:2 shape as
// paintDeveloperBackground's canvas.
constexpr int ClientWidth = 9000;
constexpr int ClientHeight = 6000;

// Colours for the three title layers, back to front. White also serves the glyphs and the hover
// colour.
const QColor Magenta(255, 0, 255);
const QColor Green(30, 150, 30);
const QColor White(255, 255, 255);

// One copy of a layered title: its object name, its rectangle in twips, and its text colour.
struct Layer
{
    QString name;
    QRect twips;
    QColor colour;
};

// Three copies of one text, drawn back to front, make a shadowed title.
void addLayeredTitle(
    QWidget* form, const QString& text, qreal points, std::initializer_list<Layer> layers)
{
    // Sibling widgets created later stack above earlier ones, so the list order is the drawing
    // order. For the name, the green copy lies on top, 120 twips right of and 130 below the
    // magenta one, so magenta and white edge out above and to its left.
    for (const Layer& layer : layers) {
        auto* label = new FormLabel(form, layer.name, text, layer.twips);
        label->setForeColor(layer.colour);
        label->setFontSize(points);
    }
}

} // namespace

// The services and both holders are references and are not owned; the background is painted on the
// first paint.
DeveloperPage::DeveloperPage(Services& services, LoadableForm& self, LoadableForm& aboutBox)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_services(services)
    , m_self(self)
    , m_aboutBox(aboutBox)
    , m_background(paintDeveloperBackground)
{
    setObjectName(QStringLiteral("FrmOrv"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(productIcon());
    setFont(boldFont(QStringLiteral("Arial"), 9.75));
    setFixedSize(twipsToPixels(ClientWidth, this), twipsToPixels(ClientHeight, this));
    setMouseTracking(true);
    // The page has no control that takes the focus, so its keys come to the page itself.
    setFocusPolicy(Qt::StrongFocus);
    centerOnScreen(*this);

    // Read once and shared by all three stacked copies.
    const QString name = ContactDetails::developerName();
    addLayeredTitle(this, name, 29.25,
        { { QStringLiteral("Label1(0)"), { 750, 600, 5460, 675 }, Magenta },
            { QStringLiteral("Label1(1)"), { 785, 635, 5460, 675 }, White },
            { QStringLiteral("Label1(2)"), { 870, 730, 5460, 675 }, Green } });
    const QString home = ContactDetails::developerHomePlace();
    addLayeredTitle(this, home, 15.75,
        { { QStringLiteral("Label2(0)"), { 6400, 850, 1815, 360 }, Magenta },
            { QStringLiteral("Label2(1)"), { 6430, 880, 1815, 360 }, White },
            { QStringLiteral("Label2(2)"), { 6490, 940, 1815, 360 }, Green } });

    // Spans 7500 twips from 800 across and is centred within that span.
    auto* studies = new FormLabel(this, QStringLiteral("Label11"),
        ContactDetails::developerStudies(), { 800, 1450, 7500, 240 });
    studies->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // White, the highlight-text colour of the desktop the page was drawn for, reads on the
    // picture's dusk band whatever the desktop's colours are now.
    studies->setForeColor(White);

    new FormLabel(
        this, QStringLiteral("Label3"), QStringLiteral("Mobile # :"), { 800, 2100, 930, 240 });
    new FormLabel(this, QStringLiteral("Label4"), ContactDetails::developerMobile(),
        { 2000, 2100, 1380, 240 });
    new FormLabel(
        this, QStringLiteral("Label5"), QStringLiteral("E-mail :"), { 800, 2750, 720, 240 });
    auto* firstLocal = new FormLabel(this, QStringLiteral("Label6"),
        ContactDetails::firstMailLocalPart(), { 2000, 2750, 2295, 240 });
    // Right alignment pushes the local part against the 25-twip gap before the domain label at
    // 4320.
    firstLocal->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblGM = new FormLabel(this, QStringLiteral("LblGM"),
        ContactDetails::firstMailService().caption, { 4320, 2750, 1005, 240 });
    auto* secondLocal = new FormLabel(this, QStringLiteral("Label7"),
        ContactDetails::secondMailLocalPart(), { 2000, 3050, 2295, 240 });
    secondLocal->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblHM = new FormLabel(this, QStringLiteral("LblHM"),
        ContactDetails::secondMailService().caption, { 4320, 3050, 1185, 240 });
    new FormLabel(
        this, QStringLiteral("Label8"), QStringLiteral("Facebook :"), { 800, 3700, 1050, 240 });
    m_lblFB = new FormLabel(this, QStringLiteral("LblFB"),
        ContactDetails::developerFacebookPage().caption, { 2000, 3700, 2400, 240 });
    new FormLabel(
        this, QStringLiteral("Label9"), QStringLiteral("Twitter :"), { 800, 4350, 780, 240 });
    m_lblTW = new FormLabel(this, QStringLiteral("LblTW"),
        ContactDetails::developerTwitterPage().caption, { 2000, 4350, 2355, 240 });
    new FormLabel(
        this, QStringLiteral("Label10"), QStringLiteral("Website :"), { 800, 5000, 885, 240 });
    m_lblWS = new FormLabel(this, QStringLiteral("LblWS"), ContactDetails::makerWebSite().caption,
        { 2000, 5000, 3300, 240 });

    // The back glyph takes the place of the About box's close glyph at the top left, and close
    // sits at the right near where the About box's next glyph was.
    m_lblBack = new FormLabel(
        this, QStringLiteral("LblBack"), QStringLiteral("<-"), { 100, 100, 240, 240 });
    m_lblBack->setFont(boldFont(QStringLiteral("Symbol"), 9.75));
    m_lblBack->setFontSize(9.75);
    m_lblBack->setForeColor(White);
    m_lblBack->setToolTip(QStringLiteral("Back"));
    m_lblClose = new FormLabel(
        this, QStringLiteral("LblClose"), QStringLiteral("X"), { 8750, 100, 135, 240 });
    m_lblClose->setForeColor(White);
    m_lblClose->setToolTip(QStringLiteral("Close"));

    // Five link labels and the two glyphs. Clicks return through the lambda to clicked.
    m_hover = new HoverControls(*this, { m_lblGM, m_lblHM, m_lblFB, m_lblTW, m_lblWS },
        { m_lblBack, m_lblClose }, White, [this](QObject* control) { clicked(control); });

    // Only colours the links; unlike the About box there is nothing to start.
    Form_Load();
}

void DeveloperPage::Form_Load()
{
    m_hover->colourLinks();
}

void DeveloperPage::OpenWebSite(const QUrl& url)
{
    m_services.openUrl(url);
}

void DeveloperPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is the whole drawing; this page draws no rules over it.
    painter.drawPixmap(0, 0, m_background.at(size(), devicePixelRatio()));
}

void DeveloperPage::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control reach the page too when the control passes them on; only the
    // background's own count.
    if (childAt(event->position().toPoint()) == nullptr)
        m_hover->rest();
    QWidget::mouseMoveEvent(event);
}

void DeveloperPage::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // All three keys unload only this page and leave the About box loaded, like the back glyph
        // does.
        m_self.unload();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DeveloperPage::clicked(QObject* control)
{
    // Controls are matched by pointer; one that is not listed does nothing. The website row opens
    // the maker's site, the same one the About box links to.
    if (control == m_lblGM)
        OpenWebSite(ContactDetails::firstMailService().url);
    else if (control == m_lblHM)
        OpenWebSite(ContactDetails::secondMailService().url);
    else if (control == m_lblFB)
        OpenWebSite(ContactDetails::developerFacebookPage().url);
    else if (control == m_lblTW)
        OpenWebSite(ContactDetails::developerTwitterPage().url);
    else if (control == m_lblWS)
        OpenWebSite(ContactDetails::makerWebSite().url);
    else if (control == m_lblBack)
        m_self.unload();
    else if (control == m_lblClose) {
        // Close ends both windows, the About box first; back, above, ends only this page.
        m_aboutBox.unload();
        m_self.unload();
    }
}

} // namespace quillet
