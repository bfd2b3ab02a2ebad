/*
 * Declares the desktop implementation of the services interface. It owns a lock-key source and a
 * QtPrinter, and refers to the help window through a QPointer.
 */
#pragma once

#include "platform/desktop/services.h"

#include <QPointer>

#include <memory>

namespace quillet {

class HelpWindow;
class QtPrinter;

// The desktop's own dialogs, clock, clipboard and programs behind the services interface.
class QtServices : public Services
{
public:
    QtServices();
    // The destructor is defined out of line, where QtPrinter is a complete type, since the
    // unique_ptr member must be able to delete it.
    ~QtServices() override;

    MessageResult messageBox(const QString& text, int buttons, const QString& title) override;
    void beep() override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;
    void showHelp(const QString& title, const QString& html) override;
    QDateTime now() override;
    LockKeys& lockKeys() override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& path) override;
    QString programFolder() override;
    QString stateFolder() override;
    void endProgram(int exitCode) override;
    std::optional<int> printDialog(const QString& pdfFileName) override;
    Printer& printer() override;

private:
    QtPrinter& systemPrinter();

    std::unique_ptr<LockKeys> m_lockKeys;
    // Becomes null when the help window is deleted elsewhere, so it never points at a destroyed
    // window.
    QPointer<HelpWindow> m_help;
    std::unique_ptr<QtPrinter> m_printer;
};

} // namespace quillet
