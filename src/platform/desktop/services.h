#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include "platform/desktop/lockkeys.h"
#include "platform/desktop/printer.h"

#include <optional>

namespace quillet {

// Buttons and icons of a message box, added together as the program's message calls give them.
namespace MessageButtons {
enum : int {
    Ok = 0,
    YesNoCancel = 3,
    YesNo = 4,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
};
}

// What the user answered in a message box.
enum class MessageResult : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// What a file dialog is set up with before it shows.
struct FileDialogRequest
{
    QString filter; // description|pattern pairs, "|" separated
    QString defaultExtension; // e.g. "*.txt"; empty for none
    QString fileName; // the name the dialog starts with
    QString folder; // the folder the dialog starts in; empty for the user's home
    bool confirmOverwrite = false;
};

// Where pasted text comes from: the clipboard, or the text last selected in any program (what the
// middle button pastes).
enum class ClipboardSource { Clipboard, Selection };

// Whether the clipboard's owner offers text; an owner that does not answer offers none.
enum class ClipboardOffer { Text, NoText };

// What reading the clipboard came to: its text, none (no text offered, or an owner that did not
// answer in time), or too large for the memory there is.
enum class ClipboardRead { Text, NoText, NotEnoughMemory };

// Text from another program comes in the desktop's form (LF line breaks); text this program put
// there itself comes back exactly as the document held it.
enum class ClipboardForm { Desktop, Document };

struct ClipboardContent
{
    ClipboardRead read = ClipboardRead::NoText;
    QString text;
    ClipboardForm form = ClipboardForm::Desktop;
};

// Everything the windows need from the desktop that a test must be able to answer instead.
class Services
{
public:
    virtual ~Services() = default;

    // Empty title shows the application title.
    virtual MessageResult messageBox(const QString& text, int buttons, const QString& title) = 0;
    virtual void beep() = 0;

    // The chosen full path, or nothing when the user cancelled.
    virtual std::optional<QString> openFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogRequest& request) = 0;

    // Shows a help window with the given rich text.
    virtual void showHelp(const QString& title, const QString& html) = 0;

    virtual QDateTime now() = 0;
    virtual LockKeys& lockKeys() = 0;

    // Asks whether the clipboard offers text without taking the text: cheap whatever its size,
    // and an owner that does not answer costs a short, fixed wait.
    virtual ClipboardOffer clipboardOffer() = 0;
    // The plain text of the clipboard or of the selection, with the same short wait for each
    // answer of its owner; never throws for want of memory.
    virtual ClipboardContent clipboardText(ClipboardSource source) = 0;
    virtual void setClipboardText(const QString& text) = 0;

    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool startProgram(const QString& path) = 0;

    // The folder that holds the program (its settings folder lies inside it).
    virtual QString programFolder() = 0;
    // The user's folder for what the program keeps between runs (the recovery copy of unsaved
    // text); empty when there is none.
    virtual QString stateFolder() = 0;

    // Ends the program at once.
    virtual void endProgram(int exitCode) = 0;

    // The system's print dialog: the copies chosen, or nothing when the user cancelled. It sets
    // up the printer that printer() gives. A print to a file offers `pdfFileName`, which a
    // relative name puts in the user's home.
    virtual std::optional<int> printDialog(const QString& pdfFileName) = 0;
    virtual Printer& printer() = 0;
};

} // namespace quillet
