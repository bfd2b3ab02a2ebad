/*
 * Declares the Qt implementation of the Services interface. Each override answers one request from
 * the rest of the program. The private members keep what has to last between calls: the lock keys,
 * the help window, the system printer and the X11 selection reader.
 */
#pragma once

#include "platform/desktop/services.h"

#include <QPointer>

#include <memory>

namespace quillet {

class HelpWindow;
class QtPrinter;
class X11SelectionReader;

// The desktop's own dialogs, clock, clipboard and programs behind the services interface.
class QtServices : public Services
{
public:
    QtServices();
    ~QtServices() override;

    MessageResult messageBox(const QString& text, int buttons, const QString& title) override;
    void beep() override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;
    void showHelp(const QString& title, const QString& html) override;
    QDateTime now() override;
    LockKeys& lockKeys() override;
    ClipboardOffer clipboardOffer() override;
    ClipboardContent clipboardText(ClipboardSource source) override;
    void setClipboardText(const QString& text) override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& path) override;
    QString programFolder() override;
    QString stateFolder() override;
    void endProgram(int exitCode) override;
    std::optional<int> printDialog(const QString& pdfFileName) override;
    Printer& printer() override;

private:
    // Gives access to the printer held in m_printer as its concrete type rather than as the
    // Printer interface.
    QtPrinter& systemPrinter();
    // Null where the desktop is not X11.
    X11SelectionReader* selectionReader();

    std::unique_ptr<LockKeys> m_lockKeys;
    // QPointer clears itself when the help window is deleted, so this member never dangles after
    // that window is destroyed.
    QPointer<HelpWindow> m_help;
    // Owned here, so the printer lives exactly as long as this services object.
    std::unique_ptr<QtPrinter> m_printer;
    std::unique_ptr<X11SelectionReader> m_selectionReader;
};

} // namespace quillet
