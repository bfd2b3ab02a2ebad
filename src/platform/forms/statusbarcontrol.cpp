#include "platform/forms/statusbarcontrol.h"

#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quillet {

namespace {

constexpr int textMargin = 3;

bool isClock(PanelStyle style)
{
    return style == PanelStyle::Time || style == PanelStyle::Date;
}

bool isLockKey(PanelStyle style)
{
    return style == PanelStyle::CapsLock || style == PanelStyle::NumLock
        || style == PanelStyle::ScrollLock;
}

QString lockLabel(PanelStyle style)
{
    switch (style) {
    case PanelStyle::CapsLock:
        return QStringLiteral("CAPS");
    case PanelStyle::NumLock:
        return QStringLiteral("NUM");
    case PanelStyle::ScrollLock:
        return QStringLiteral("SCRL");
    default:
        return {};
    }
}

// A panel keeps its width unless its text needs more: then it grows to show the whole text, so
// that a number such as the character count is never shown cut, and so read as another number.
int fixedPanelWidth(const StatusBarPanel& panel, const QFontMetrics& metrics, int dpi)
{
    const int designed = twipsToPixels(std::max(panel.width(), panel.minWidth()), dpi);
    // The text area lies inside the frame's margins and the gap after the frame.
    const int needed = metrics.horizontalAdvance(panel.text()) + 2 * textMargin + 2;
    return std::max(designed, needed);
}

} // namespace

StatusBarPanel::StatusBarPanel(StatusBarControl& control, PanelStyle style)
    : m_control(control)
    , m_style(style)
    , m_text(lockLabel(style))
{ }

int StatusBarPanel::index() const
{
    const auto& panels = m_control.m_panels;
    const auto found = std::find_if(
        panels.begin(), panels.end(), [this](const auto& panel) { return panel.get() == this; });
    return static_cast<int>(found - panels.begin()) + 1;
}

QString StatusBarPanel::text() const
{
    return isClock(m_style) ? m_control.clockText(m_style) : m_text;
}

void StatusBarPanel::setText(const QString& text)
{
    m_text = text;
    m_control.update();
}

void StatusBarPanel::setWidth(int twips)
{
    m_width = twips;
    m_control.panelsChanged();
}

void StatusBarPanel::setMinWidth(int twips)
{
    m_minWidth = twips;
    m_control.panelsChanged();
}

void StatusBarPanel::setAutoSize(PanelAutoSize autoSize)
{
    m_autoSize = autoSize;
    m_control.panelsChanged();
}

void StatusBarPanel::setAlignment(PanelAlignment alignment)
{
    m_alignment = alignment;
    m_control.update();
}

void StatusBarPanel::setVisible(bool visible)
{
    m_visible = visible;
    m_control.panelsChanged();
}

bool StatusBarPanel::isEnabled() const
{
    return isLockKey(m_style) ? m_control.lockIsOn(m_style) : m_enabled;
}

void StatusBarPanel::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_control.update();
}

StatusBarControl::StatusBarControl(Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    addPanel(1);
    // The lock panels are drawn from the current state, so a change only needs a redraw.
    connect(&services.lockKeys(), &LockKeys::changed, this, qOverload<>(&QWidget::update));
}

StatusBarControl::~StatusBarControl() = default;

StatusBarPanel& StatusBarControl::addPanel(int index, PanelStyle style)
{
    if (index < 1 || index > panelCount() + 1)
        throw std::out_of_range("Index out of bounds");
    auto added = std::unique_ptr<StatusBarPanel>(new StatusBarPanel(*this, style));
    auto& panel = *added;
    m_panels.insert(m_panels.begin() + (index - 1), std::move(added));
    panelsChanged();
    return panel;
}

std::size_t StatusBarControl::slotOf(int index) const
{
    if (index < 1 || index > panelCount())
        throw std::out_of_range("Index out of bounds");
    return static_cast<std::size_t>(index - 1);
}

StatusBarPanel& StatusBarControl::panel(int index)
{
    return *m_panels[slotOf(index)];
}

const StatusBarPanel& StatusBarControl::panel(int index) const
{
    return *m_panels[slotOf(index)];
}

QRect StatusBarControl::panelRect(int index) const
{
    return layoutPanels()[slotOf(index)];
}

void StatusBarControl::setHeightInTwips(int twips)
{
    m_heightTwips = twips;
    updateGeometry();
}

void StatusBarControl::refresh()
{
    repaint();
}

QSize StatusBarControl::sizeHint() const
{
    int width = 0;
    for (const auto& panel : m_panels) {
        if (panel->isVisible())
            width += panel->autoSize() == PanelAutoSize::Spring
                ? twipsToPixels(panel->minWidth(), logicalDpiX())
                : fixedPanelWidth(*panel, fontMetrics(), logicalDpiX());
    }
    return { width, twipsToPixels(m_heightTwips, logicalDpiY()) };
}

QSize StatusBarControl::minimumSizeHint() const
{
    // The window may be narrower than the panels; they are then cut off at the right.
    return { 0, twipsToPixels(m_heightTwips, logicalDpiY()) };
}

std::vector<QRect> StatusBarControl::layoutPanels() const
{
    const int dpi = logicalDpiX();
    std::vector<int> widths(m_panels.size(), 0);
    int fixedWidth = 0;
    // What panels grown to fit their texts take beyond their own widths.
    int grown = 0;
    int springs = 0;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const auto& panel = *m_panels[i];
        if (!panel.isVisible())
            continue;
        if (panel.autoSize() == PanelAutoSize::Spring) {
            ++springs;
            continue;
        }
        widths[i] = fixedPanelWidth(panel, fontMetrics(), dpi);
        fixedWidth += widths[i];
        grown += widths[i] - twipsToPixels(std::max(panel.width(), panel.minWidth()), dpi);
    }
    // The springs give way to the grown panels, below their minimum widths if need be, so the
    // panels reach no further right than they would at their own widths.
    int left = std::max(0, width() - fixedWidth);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const auto& panel = *m_panels[i];
        if (!panel.isVisible() || panel.autoSize() != PanelAutoSize::Spring)
            continue;
        const int share = left / springs;
        const int giving = grown / springs--;
        widths[i] = std::max(share, twipsToPixels(panel.minWidth(), dpi) - giving);
        widths[i] = std::max(widths[i], 0);
        left -= share;
        grown -= giving;
    }

    std::vector<QRect> rects(m_panels.size());
    int x = 0;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        if (widths[i] > 0)
            rects[i] = QRect(x, 0, widths[i], height());
        x += widths[i];
    }
    return rects;
}

int StatusBarControl::panelAt(const QPoint& position) const
{
    const auto rects = layoutPanels();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(position))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString StatusBarControl::clockText(PanelStyle style) const
{
    const QDateTime now = m_services.now();
    return style == PanelStyle::Time ? longTimeText(now.time()) : shortDateText(now.date());
}

bool StatusBarControl::lockIsOn(PanelStyle style) const
{
    LockKeys& locks = m_services.lockKeys();
    switch (style) {
    case PanelStyle::CapsLock:
        return locks.isOn(LockKey::CapsLock);
    case PanelStyle::NumLock:
        return locks.isOn(LockKey::NumLock);
    case PanelStyle::ScrollLock:
        return locks.isOn(LockKey::ScrollLock);
    default:
        return false;
    }
}

void StatusBarControl::panelsChanged()
{
    updateGeometry();
    update();
    updateClock();
}

bool StatusBarControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = panelAt(help->pos());
        const QString tip = index ? panel(index).toolTip() : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, panelRect(index));
        return true;
    }
    return QWidget::event(event);
}

void StatusBarControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto rects = layoutPanels();
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        if (rects[i].isEmpty())
            continue;
        const auto& panel = *m_panels[i];
        // A two-pixel gap after each frame keeps neighbouring panels apart.
        const QRect frame = rects[i].adjusted(0, 0, -2, 0);
        qDrawShadePanel(&painter, frame, palette(), true, 1);

        const Qt::Alignment horizontal = panel.alignment() == PanelAlignment::Center
            ? Qt::AlignHCenter
            : panel.alignment() == PanelAlignment::Right ? Qt::AlignRight
                                                         : Qt::AlignLeft;
        // A text that does not fit where the panel is seen (a spring that gave way, a window too
        // narrow for the panels) ends in an ellipsis, never silently cut.
        const QRect textArea = frame.adjusted(textMargin, 1, -textMargin, -1).intersected(rect());
        const QString text
            = fontMetrics().elidedText(panel.text(), Qt::ElideRight, std::max(textArea.width(), 0));
        painter.save();
        painter.setClipRect(textArea);
        painter.setPen(palette().color(
            panel.isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(textArea, (horizontal | Qt::AlignVCenter).toInt(), text);
        painter.restore();
    }
}

void StatusBarControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedIndex = panelAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void StatusBarControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int pressed = std::exchange(m_pressedIndex, 0);
        // A click is a press and a release on the same panel, as with a button.
        if (pressed != 0 && panelAt(event->position().toPoint()) == pressed)
            emit panelClicked(pressed);
    }
    QWidget::mouseReleaseEvent(event);
}

void StatusBarControl::showEvent(QShowEvent* event)
{
    m_shown = true;
    updateClock();
    QWidget::showEvent(event);
}

void StatusBarControl::hideEvent(QHideEvent* event)
{
    m_shown = false;
    updateClock();
    QWidget::hideEvent(event);
}

void StatusBarControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_clock.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    updateClockPanels();
    updateClock();
}

void StatusBarControl::updateClockPanels()
{
    const auto rects = layoutPanels();
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        if (isClock(m_panels[i]->style()))
            update(rects[i]);
    }
}

// The clock wakes once when the shown text can next change: at the next second when the time
// shows seconds, otherwise at the next minute (the date alone could wait for midnight, but a
// minute's wake also catches the system clock being set). Nothing runs while nothing shows a clock.
void StatusBarControl::updateClock()
{
    bool showsTime = false;
    bool showsDate = false;
    for (const auto& panel : m_panels) {
        if (!panel->isVisible())
            continue;
        showsTime = showsTime || panel->style() == PanelStyle::Time;
        showsDate = showsDate || panel->style() == PanelStyle::Date;
    }
    if (!m_shown || !(showsTime || showsDate)) {
        m_clock.stop();
        return;
    }

    // Asked of the text rather than the format, so any formatting of the time is judged right.
    const bool showsSeconds
        = showsTime && longTimeText(QTime(0, 0, 0)) != longTimeText(QTime(0, 0, 1));
    const QTime time = m_services.now().time();
    int interval = 1000;
    if (time.isValid())
        interval = showsSeconds ? 1000 - time.msec() : 60000 - time.second() * 1000 - time.msec();
    // Precise, so that the wake lands on the change and not up to 5% before it.
    m_clock.start(interval, Qt::PreciseTimer, this);
}

} // namespace quillet
