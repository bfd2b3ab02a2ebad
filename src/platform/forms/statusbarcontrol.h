#pragma once

#include <QBasicTimer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace quillet {

class Services;
class StatusBarControl;

// What a panel shows. The values are the status bar's style numbers; 3 is not used.
enum class PanelStyle : int {
    Text = 0,
    CapsLock = 1,
    NumLock = 2,
    ScrollLock = 4,
    Time = 5,
    Date = 6
};
enum class PanelAutoSize : int { None = 0, Spring = 1 };
enum class PanelAlignment : int { Left = 0, Center = 1, Right = 2 };

// One panel of a StatusBarControl. Widths are in twips. The control owns its panels; a reference
// stays valid for the control's lifetime.
class StatusBarPanel
{
public:
    StatusBarPanel(const StatusBarPanel&) = delete;
    StatusBarPanel& operator=(const StatusBarPanel&) = delete;

    // 1-based position from the left.
    int index() const;
    PanelStyle style() const { return m_style; }

    // What the panel shows: its own text for a text panel, its short label for a lock-key panel,
    // the current time or date for a clock panel.
    QString text() const;
    void setText(const QString& text);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip) { m_toolTip = toolTip; }

    int width() const { return m_width; }
    void setWidth(int twips);
    int minWidth() const { return m_minWidth; }
    void setMinWidth(int twips);
    PanelAutoSize autoSize() const { return m_autoSize; }
    void setAutoSize(PanelAutoSize autoSize);
    PanelAlignment alignment() const { return m_alignment; }
    void setAlignment(PanelAlignment alignment);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // A lock-key panel is enabled exactly while its lock is on; setEnabled changes other panels.
    bool isEnabled() const;
    void setEnabled(bool enabled);

private:
    friend class StatusBarControl;
    StatusBarPanel(StatusBarControl& control, PanelStyle style);

    StatusBarControl& m_control;
    PanelStyle m_style;
    QString m_text;
    QString m_toolTip;
    int m_width = 1440;
    int m_minWidth = 0;
    PanelAutoSize m_autoSize = PanelAutoSize::None;
    PanelAlignment m_alignment = PanelAlignment::Left;
    bool m_visible = true;
    bool m_enabled = true;
};

// A status bar of panels laid out from the left, which keeps its lock-key and clock panels current
// by itself. It starts with one text panel, index 1.
class StatusBarControl : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBarControl(Services& services, QWidget* parent = nullptr);
    ~StatusBarControl() override;

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    // Inserts a panel at a 1-based index from 1 to panelCount() + 1; later panels move one up.
    // Throws std::out_of_range for any other index, as panel() does.
    StatusBarPanel& addPanel(int index, PanelStyle style = PanelStyle::Text);
    StatusBarPanel& panel(int index);
    const StatusBarPanel& panel(int index) const;

    // Where a panel is drawn, in pixels; empty for a hidden panel.
    QRect panelRect(int index) const;

    int heightInTwips() const { return m_heightTwips; }
    void setHeightInTwips(int twips);

    // Redraws at once, with the clock panels read afresh.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user clicked the panel at this 1-based index.
    void panelClicked(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class StatusBarPanel;

    std::size_t slotOf(int index) const;
    std::vector<QRect> layoutPanels() const;
    int panelAt(const QPoint& position) const;
    QString clockText(PanelStyle style) const;
    bool lockIsOn(PanelStyle style) const;
    void panelsChanged();
    void updateClock();
    void updateClockPanels();

    Services& m_services;
    std::vector<std::unique_ptr<StatusBarPanel>> m_panels;
    int m_heightTwips = 300;
    int m_pressedIndex = 0;
    bool m_shown = false;
    QBasicTimer m_clock;
};

} // namespace quillet
