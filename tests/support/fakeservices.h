#pragma once

#include "platform/desktop/services.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <map>

namespace quillet {

class FakeLockKeys : public LockKeys
{
public:
    bool isOn(LockKey key) const override;
    void set(LockKey key, bool on);

private:
    std::map<LockKey, bool> m_states;
};

// Records the printer calls in order ("FontName=Arial", "Copies=3", "Print=text", "EndDoc"); a call
// named in `failAt` (by its name before "=") throws with `failure` instead.
class FakePrinter : public Printer
{
public:
    void setFontName(const QString& name) override;
    void setFontBold(bool bold) override;
    void setFontItalic(bool italic) override;
    void setFontSize(double points) override;
    void setFontStrikethru(bool strikethru) override;
    void setFontUnderline(bool underline) override;
    void setCopies(int copies) override;
    void setCurrentX(double twips) override;
    void setCurrentY(double twips) override;
    void print(const QString& text) override;
    void endDoc() override;
    void killDoc() override;

    QStringList calls;
    QString failAt;
    QString failure;

private:
    void failIfAsked(const QString& name) const;
    void record(const QString& name, const QString& value);
};

// Scripted desktop services: tests queue the answers and read back what the program showed.
class FakeServices : public Services
{
public:
    struct Message
    {
        QString text;
        int buttons;
        QString title;
    };

    MessageResult messageBox(const QString& text, int buttons, const QString& title) override;
    void beep() override { ++beeps; }
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;
    void showHelp(const QString& title, const QString& html) override
    {
        helpTitle = title;
        helpText = html;
        ++helpShown;
    }
    QDateTime now() override { return clock; }
    LockKeys& lockKeys() override { return locks; }
    ClipboardOffer clipboardOffer() override
    {
        return clipboard.isEmpty() ? ClipboardOffer::NoText : ClipboardOffer::Text;
    }
    ClipboardContent clipboardText(ClipboardSource source) override;
    void setClipboardText(const QString& text) override { clipboard = text; }
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& path) override;
    QString programFolder() override { return folder; }
    QString stateFolder() override { return state; }
    void endProgram(int exitCode) override;
    std::optional<int> printDialog(const QString& pdfFileName) override;
    Printer& printer() override { return realPrinter ? *realPrinter : fakePrinter; }

    // Answers, taken in order; a message box with no queued answer answers Ok (or Cancel when
    // Ok is not among its buttons), and a file dialog with none is cancelled.
    QQueue<MessageResult> messageAnswers;
    QQueue<std::optional<QString>> fileAnswers;
    // Copies chosen in the print dialog; with none queued the dialog is cancelled.
    QQueue<std::optional<int>> printAnswers;
    int printDialogsShown = 0;
    QString offeredPdf; // the name the last print dialog offered for a file
    FakePrinter fakePrinter;
    // When set, printing goes to this printer instead of the recording one.
    Printer* realPrinter = nullptr;

    QList<Message> messages;
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    QList<QUrl> openedUrls;
    QStringList startedPrograms;
    bool startProgramSucceeds = true;
    int beeps = 0;
    int helpShown = 0;
    QString helpTitle;
    QString helpText;
    std::optional<int> endedWith;
    QDateTime clock { QDate(2026, 3, 14), QTime(15, 9, 26) };
    QString clipboard;
    // The text last selected anywhere, for the middle button.
    QString selection;
    // Reading either answers "not enough memory" instead.
    bool clipboardOutOfMemory = false;
    QString folder;
    // Empty keeps no recovery copy; the program fixture sets it inside its own folder.
    QString state;
    FakeLockKeys locks;
};

} // namespace quillet
