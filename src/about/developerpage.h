#pragma once

#include "artwork.h"

#include <QWidget>

namespace quillet {

class FormLabel;
class HoverControls;
class LoadableForm;
class Services;

// The developer's contact page, reached from the About box: a layered title, contact lines and
// links, a back control and a close control that closes the About box as well.
class DeveloperPage : public QWidget
{
    Q_OBJECT
public:
    // `self` is the holder this page is loaded through; `aboutBox` the box it was opened from.
    DeveloperPage(Services& services, LoadableForm& self, LoadableForm& aboutBox);

    void OpenWebSite(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void clicked(QObject* control);

    Services& m_services;
    LoadableForm& m_self;
    LoadableForm& m_aboutBox;
    PictureCache m_background;

    FormLabel* m_lblGM = nullptr;
    FormLabel* m_lblHM = nullptr;
    FormLabel* m_lblFB = nullptr;
    FormLabel* m_lblTW = nullptr;
    FormLabel* m_lblWS = nullptr;
    FormLabel* m_lblBack = nullptr;
    FormLabel* m_lblClose = nullptr;
    HoverControls* m_hover = nullptr;
};

} // namespace quillet
