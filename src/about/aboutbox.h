#pragma once

#include "artwork.h"
#include "iconbounce.h"

#include <QTimer>
#include <QWidget>

class QPushButton;

namespace quillet {

class FormLabel;
class HoverControls;
class LoadableForm;
class Registry;
class Services;

// The About box: product name and version, the maker's links, the developer's name, a bouncing
// product icon and the button that starts the system information program. Borderless, so it
// carries its own close control.
class AboutBox : public QWidget
{
    Q_OBJECT
public:
    // `self` is the holder this box is loaded through; `developerPage` the page its "->" control
    // and the developer's name open.
    AboutBox(
        Services& services, Registry& registry, LoadableForm& self, LoadableForm& developerPage);
    ~AboutBox() override;

    void OpenWebSite(const QUrl& url);
    void StartSysInfo();
    void Timer1_Timer();

    // Whether the icon is meant to move; the timer itself runs only while the box is shown.
    bool timerEnabled() const { return m_timerEnabled; }
    bool timerRunning() const { return m_timer.isActive(); }
    float iconTop() const { return m_bounce.top(); }
    bool iconMovingDown() const { return m_bounce.movingDown(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void setTimerEnabled(bool enabled);
    void placeIcon();
    void hoverOverBackground();
    void clicked(QObject* control);

    Services& m_services;
    Registry& m_registry;
    LoadableForm& m_self;
    LoadableForm& m_developerPage;

    QTimer m_timer;
    bool m_timerEnabled = false;
    IconBounce m_bounce;
    PictureCache m_background;

    QWidget* m_picIcon = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdSysInfo = nullptr;
    FormLabel* m_lblWS = nullptr;
    FormLabel* m_lblFB = nullptr;
    FormLabel* m_lblTW = nullptr;
    FormLabel* m_lblOrv = nullptr;
    FormLabel* m_lblClose = nullptr;
    FormLabel* m_lblNext = nullptr;
    HoverControls* m_hover = nullptr;
};

} // namespace quillet
