/*
 * Builds the borderless About window in code, placing every control in twips, and moves the
 * product icon vertically under a precise timer. Each tick asks m_bounce to advance and then
 * placeIcon reads its top to move the picture box. The timer runs only while m_timerEnabled is set
 * and the window is visible, so construction, showing, hiding, hovering and destruction all go
 * through setTimerEnabled or stop the timer directly. Link labels and the two glyphs are handed to
 * HoverControls, whose clicks return to clicked, where each control maps to a URL or to a form
 * holder's show or unload.
 */
#include "aboutbox.h"

#include "contactdetails.h"
#include "formlabel.h"
#include "hovercontrols.h"
#include "systeminfo.h"

#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/form.h"
#include "platform/forms/screenfit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace quillet {

namespace {

// Client area in twips; setFixedSize converts it with twipsToPixels against this widget, so it has
// the same 3:2 shape as the painted background's 900 by 600 design canvas.
constexpr int ClientWidth = 9000;
constexpr int ClientHeight = 6000;
// The icon's left edge and its square side stay fixed; placeIcon takes only its top from m_bounce.
constexpr int IconLeft = 150;
constexpr int IconSize = 1050;
// The original timer asked for 1 ms and got the system timer's tick of about 15.6 ms; the icon's
// speed was designed at that pace.
constexpr int TickMilliseconds = 16;

// Used for the title, the close and next glyphs, the lower line of each etched rule, and handed to
// HoverControls.
const QColor CaptionWhite(255, 255, 255);
const QColor RuleGrey(128, 128, 128);

// The picture box holding the product icon.
class IconPicture : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Draws the vector icon over the widget's whole rectangle on every paint, so the picture
    // follows whatever size placeIcon gives the box.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintProductIcon(painter, rect());
    }
};

// The button is parented to the form, so Qt deletes it along with the form. Mouse tracking lets
// moves reach it with no button pressed. The rectangle is read as left, top, width and height in
// twips.
QPushButton* commandButton(
    QWidget* form, const QString& name, const QString& caption, const QRect& twips)
{
    auto* button = new QPushButton(caption, form);
    button->setObjectName(name);
    placeInTwips(*button, twips.left(), twips.top(), twips.width(), twips.height());
    button->setMouseTracking(true);
    return button;
}

} // namespace

// A parentless top-level window. The services, registry and both holders are kept as references
// and are not owned; m_background paints nothing until the first paintEvent asks it for a pixmap.
AboutBox::AboutBox(
    Services& services, Registry& registry, LoadableForm& self, LoadableForm& developerPage)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_services(services)
    , m_registry(registry)
    , m_self(self)
    , m_developerPage(developerPage)
    , m_background(paintAboutBackground)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(productIcon());
    setFont(boldFont(QStringLiteral("Arial"), 9.75));
    // With the size fixed, PictureCache redraws the background only when the device pixel ratio
    // changes.
    setFixedSize(twipsToPixels(ClientWidth, this), twipsToPixels(ClientHeight, this));
    // Needed so mouseMoveEvent fires with no button pressed, which is what lets hovering over the
    // background restart the icon.
    setMouseTracking(true);
    centerOnScreen(*this);

    // A precise timer keeps each tick close to 16 ms; the default coarse timer may drift by a few
    // percent.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(TickMilliseconds);
    // The timer is only wired here. Form_Load later asks for it, but the window is not yet
    // visible, so it first starts in showEvent.
    connect(&m_timer, &QTimer::timeout, this, &AboutBox::Timer1_Timer);

    m_picIcon = new IconPicture(this);
    m_picIcon->setObjectName(QStringLiteral("PicIcon"));
    // Strong focus puts the icon in the tab chain between OK and System Info, as set below.
    m_picIcon->setFocusPolicy(Qt::StrongFocus);
    m_picIcon->setMouseTracking(true);
    m_picIcon->setFont(QFont(QStringLiteral("MS Sans Serif")));
    // Places the icon at m_bounce's starting top before the first show, so it does not first
    // appear at the widget origin.
    placeIcon();

    // OK is 6900 twips from the left and 4600 down, 1500 by 345; System Info is the same size, 500
    // twips lower.
    m_cmdOK = commandButton(
        this, QStringLiteral("CmdOK"), QStringLiteral("OK"), { 6900, 4600, 1500, 345 });
    m_cmdSysInfo = commandButton(this, QStringLiteral("CmdSysInfo"),
        QStringLiteral("&System Info..."), { 6900, 5100, 1500, 345 });

    // Labels not kept in members are owned by the form and are never touched again after
    // construction.
    auto* title = new FormLabel(
        this, QStringLiteral("lblTitle"), QStringLiteral("Orv Quillet"), { 2000, 255, 2640, 480 });
    title->setForeColor(CaptionWhite);
    title->setFontSize(20.25);
    new FormLabel(this, QStringLiteral("lblVersion"),
        QStringLiteral("Version 1.0.0  (20 May 2014)"), { 2000, 1400, 2595, 240 });
    auto* description = new FormLabel(
        this, QStringLiteral("lblDescription"), QString(), { 1995, 1900, 6350, 480 });
    description->setWrapping(true);
    new FormLabel(
        this, QStringLiteral("Label2"), QStringLiteral("Website :"), { 2000, 2900, 885, 240 });
    // The caption comes from the same ContactDetails call whose url clicked opens, so a label's
    // text and its target stay paired.
    m_lblWS = new FormLabel(this, QStringLiteral("LblWS"), ContactDetails::makerWebSite().caption,
        { 3600, 2900, 3300, 240 });
    new FormLabel(
        this, QStringLiteral("Label3"), QStringLiteral("Facebook :"), { 2000, 3200, 1050, 240 });
    m_lblFB = new FormLabel(this, QStringLiteral("LblFB"),
        ContactDetails::makerFacebookPage().caption, { 3600, 3200, 2745, 240 });
    new FormLabel(
        this, QStringLiteral("Label4"), QStringLiteral("Twitter :"), { 2000, 3500, 780, 240 });
    m_lblTW = new FormLabel(this, QStringLiteral("LblTW"),
        ContactDetails::makerTwitterPage().caption, { 3600, 3500, 2475, 240 });
    new FormLabel(this, QStringLiteral("Label1"), QStringLiteral("Developed By :"),
        { 2000, 3900, 1440, 240 });
    m_lblOrv = new FormLabel(
        this, QStringLiteral("LblOrv"), ContactDetails::developerName(), { 3600, 3900, 1860, 240 });
    auto* disclaimer = new FormLabel(this, QStringLiteral("lblDisclaimer"),
        ContactDetails::disclaimer(), { 1995, 4605, 4230, 795 });
    disclaimer->setWrapping(true);
    disclaimer->setForeColor(Qt::black);

    m_lblClose = new FormLabel(
        this, QStringLiteral("LblClose"), QStringLiteral("X"), { 100, 100, 135, 240 });
    m_lblClose->setForeColor(CaptionWhite);
    m_lblClose->setToolTip(QStringLiteral("Close"));
    m_lblNext = new FormLabel(
        this, QStringLiteral("LblNext"), QStringLiteral("->"), { 8655, 105, 240, 240 });
    m_lblNext->setFont(boldFont(QStringLiteral("Symbol"), 9.75));
    m_lblNext->setFontSize(9.75);
    m_lblNext->setForeColor(CaptionWhite);
    m_lblNext->setToolTip(QStringLiteral("Next"));

    // The first list holds the four link labels and the second holds the close and next glyphs. A
    // click on any of them comes back through the lambda to clicked, which identifies the control
    // by pointer.
    m_hover = new HoverControls(*this, { m_lblWS, m_lblFB, m_lblTW, m_lblOrv },
        { m_lblClose, m_lblNext }, CaptionWhite, [this](QObject* control) { clicked(control); });
    // The pointer resting on the icon stops it.
    m_picIcon->installEventFilter(this);

    // Tab order runs OK, icon, System Info.
    setTabOrder(m_cmdOK, m_picIcon);
    setTabOrder(m_picIcon, m_cmdSysInfo);
    // OK unloads through the holder, the same path the close glyph takes in clicked; Escape,
    // Return and Enter reach it through keyPressEvent.
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { m_self.unload(); });
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &AboutBox::StartSysInfo);
    m_cmdOK->setFocus();

    // Must come last, because Form_Load uses m_hover.
    Form_Load();
}

AboutBox::~AboutBox()
{
    // Stops the timer and clears the flag before the members go, so no tick can reach a box that
    // is being destroyed.
    setTimerEnabled(false);
}

// Colours the link labels and asks for the icon to move. When called from the constructor the box
// is hidden, so the request is only recorded until showEvent applies it.
void AboutBox::Form_Load()
{
    m_hover->colourLinks();
    setTimerEnabled(true);
}

void AboutBox::OpenWebSite(const QUrl& url)
{
    m_services.openUrl(url);
}

void AboutBox::StartSysInfo()
{
    // The qualification reaches the free function of the same name; an unqualified call here would
    // find this member and call itself.
    quillet::StartSysInfo(m_registry, m_services);
}

// At a 16 ms interval this runs about 62 times a second: advance the bounce, then move the box to
// its new top.
void AboutBox::Timer1_Timer()
{
    m_bounce.tick();
    placeIcon();
}

void AboutBox::placeIcon()
{
    // Only the top varies. For example, a top of 2000 twips puts the icon's upper edge 2000 twips
    // down the form, 150 in from the left, 1050 twips square.
    m_picIcon->setGeometry(twipsToPixels(IconLeft, this), twipsToPixels(m_bounce.top(), this),
        twipsToPixels(IconSize, this), twipsToPixels(IconSize, this));
}

// The four cases: disabled, or hidden, stops the timer; enabled and shown starts it if it is idle;
// enabled, shown and already running leaves it alone.
void AboutBox::setTimerEnabled(bool enabled)
{
    // Recorded before any check, so that showEvent can apply the last wish after a hide.
    m_timerEnabled = enabled;
    // A box that is loaded but not shown moves nothing anyone can see, so its timer rests.
    if (!enabled || !isVisible())
        m_timer.stop();
    else if (!m_timer.isActive())
        // Starting a running timer would restart its count, and the pointer moving over the
        // background asks for it again with every move.
        m_timer.start();
}

void AboutBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applies the wish recorded while hidden, starting the icon that Form_Load or a hover asked
    // for.
    setTimerEnabled(m_timerEnabled);
}

void AboutBox::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stops the timer but keeps m_timerEnabled, so the next show resumes the motion.
    m_timer.stop();
}

void AboutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cache is given the logical size and the ratio, and returns a pixmap that already carries
    // that ratio, so drawing it at the origin covers the whole window.
    painter.drawPixmap(0, 0, m_background.at(size(), devicePixelRatio()));

    // Two etched rules: a grey line with a white one just below and right of it.
    for (const int greyTop : { 2640, 4370 }) {
        const int grey = twipsToPixels(greyTop, this);
        // Ten twips can be less than a pixel, so the max keeps the white line at least one row
        // below the grey one.
        const int white = std::max(twipsToPixels(greyTop + 10, this), grey + 1);
        const int right = twipsToPixels(8000, this);
        // QRect built from two points includes both corners, so the white line is two pixel rows
        // tall and starts 15 twips right of the grey line's single row.
        painter.fillRect(QRect(QPoint(twipsToPixels(2395, this), white), QPoint(right, white + 1)),
            CaptionWhite);
        painter.fillRect(
            QRect(QPoint(twipsToPixels(2380, this), grey), QPoint(right, grey)), RuleGrey);
    }
}

void AboutBox::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control reach the form too when the control passes them on; only the
    // background's own count.
    if (childAt(event->position().toPoint()) == nullptr)
        hoverOverBackground();
    // The event is always passed on, whether or not it counted as a background hover.
    QWidget::mouseMoveEvent(event);
}

void AboutBox::hoverOverBackground()
{
    // The counterpart of eventFilter: leaving the icon for the bare background resets the hover
    // state and lets the icon move again.
    m_hover->rest();
    setTimerEnabled(true);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // OK is both the default and the cancel button.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Clicking OK emits its clicked signal, so the keys take the same unload path as the
        // button.
        m_cmdOK->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // With tracking on, any pointer move over the icon stops it. The base filter is still
    // consulted, so the icon receives the move as usual.
    if (watched == m_picIcon && event->type() == QEvent::MouseMove)
        setTimerEnabled(false);
    return QWidget::eventFilter(watched, event);
}

void AboutBox::clicked(QObject* control)
{
    // Controls are matched by pointer; a control that is not listed does nothing. The developer's
    // name and the next glyph both show the developer page and leave this box loaded.
    if (control == m_lblFB)
        OpenWebSite(ContactDetails::makerFacebookPage().url);
    else if (control == m_lblTW)
        OpenWebSite(ContactDetails::makerTwitterPage().url);
    else if (control == m_lblWS)
        OpenWebSite(ContactDetails::makerWebSite().url);
    else if (control == m_lblOrv || control == m_lblNext)
        m_developerPage.show();
    else if (control == m_lblClose)
        m_self.unload();
}

} // namespace quillet
