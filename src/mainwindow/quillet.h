#pragma once

#include "document/document.h"
#include "menus.h"
#include "windowstate.h"

#include "platform/forms/commondialog.h"
#include "platform/text/scratchtext.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

namespace quillet {

class FileOpening;
class LoadableForm;
class ModalInputGuard;
class Services;
class StatusBarControl;
class TextBox;

// The dialogs that act modal: whenever the main window is activated, the first of them that is
// visible is brought back to the front, in this order.
enum class ModalDialog { Font, GoTo, Developer, About, StatusBar, Count };

// The program's main window: the document, the menus, the status bar and the document's record.
class Quillet : public QMainWindow
{
    Q_OBJECT
public:
    explicit Quillet(Services& services, QWidget* parent = nullptr);
    ~Quillet() override;

    Services& services() { return m_services; }
    TextBox& Text1() { return *m_text1; }
    ScratchText& Text2() { return m_text2; }
    StatusBarControl& StatusBar1() { return *m_statusBar; }
    CommonDialog& CD1() { return m_commonDialog; }
    const Menus& menus() const { return m_menus; }
    FontChoice& fonts() { return m_fonts; }
    WindowState& state() { return m_state; }

    // Outer position and size in twips, and the text area's size, which the status bar adjusts.
    double leftTwips() const;
    double topTwips() const;
    double widthTwips() const;
    double heightTwips() const;
    int text1HeightTwips() const { return m_text1Height; }
    void setText1HeightTwips(int height);

    // The one way a document comes into the window: its text, file, encoding, line breaks, the
    // file's identity and whether it is saved, all at once. False, with the message shown, when
    // there is no room for the text; the window is then as it was.
    bool putDocument(Document document);
    // Whether the rest of a large file is still being read after its first screen.
    bool isOpening() const { return m_opening != nullptr; }
    // Waits for the rest of the file being opened, if any, and takes it in.
    void finishOpening();

    // Tells of saves that a program killed part way left half written, says where each file's
    // whole old text is, and offers to open it.
    void offerInterruptedSaves();

    void New1_Click();
    void Open1_Click();
    // Opens `path` as Open does once its dialog returned it, after the same save-changes prompt:
    // for a file named on the command line or dropped on the window. A name of a file that does
    // not exist yet, in a folder that does, starts an empty document under that name.
    void openFile(const QString& path);
    // False when a save was wanted but did not happen (cancelled or failed).
    bool Save_Click();
    bool Save_As_Click();
    void Exit1_Click();
    // Prints the whole document in the text area's font; failures are shown, never thrown.
    void Print1_Click();
    void View_Help_Click();
    void Form_Activate();
    void Form_Resize();
    // The title for a document that has no file yet, and for one that has.
    void setNewDocumentTitle();
    void setFileTitle(const QString& path);

    void setModalDialog(ModalDialog which, LoadableForm* form);
    // The first dialog of the list that is loaded and visible, or null; loads none.
    LoadableForm* showingModalDialog() const;
    // Writes the settings and ends the program.
    void setFileWrite(std::function<void()> fileWrite) { m_fileWrite = std::move(fileWrite); }
    void FileWrite();
    // Runs with the menu item whose shortcut was pressed, before the item is matched, so that it
    // can be enabled as opening its menu would.
    void setBeforeShortcut(std::function<void(const QAction*)> hook)
    {
        m_beforeShortcut = std::move(hook);
    }

signals:
    // A whole document was put into the window (Open, New, the command line, a drop, Recover).
    void documentPut();
    // The whole of a file whose first screen was shown at once has been taken in.
    void documentCompleted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The save-changes prompt: true when the calling command may go on.
    bool askToSaveChanges();
    void readDocument(const QString& path);
    // Shows the start of a large file at once and reads the rest meanwhile, or says why it cannot
    // be opened; false when the file is better read whole.
    bool startReadingLargeFile(const QString& path, const std::optional<FileIdentity>& identity);
    void takeRestOfFile();
    void startNamedDocument(const QString& path);
    // Where Open and Save As start: the document's folder, or for a new document the folder of
    // the file last opened or saved in this run; empty for the user's home.
    QString documentFolder() const;
    // What a print to a file offers: the document's name with .pdf, beside it; a new document's
    // name is relative, for the user's home.
    QString printFileName() const;
    void openChosenFile();
    bool writeDocument(const QString& path);
    // When another program shortened or rewrote the file the document reads on demand: keeps the
    // text that can still be read and the user's changes, says so once, and offers Save As.
    void keepIntactText();
    bool encodeAndWrite(const QString& path);
    // Asks before a save replaces a file that someone else changed since it was read or saved.
    bool mayReplaceChangedFile();
    void followRewrittenSource(const QString& path);
    bool replacesSelectionWithoutRoom(QEvent* event) const;
    void showError(const QString& description);
    void layoutControls();
    bool hasWindowFrame() const;

    Services& m_services;
    QWidget* m_client = nullptr;
    TextBox* m_text1 = nullptr;
    ScratchText m_text2;
    StatusBarControl* m_statusBar = nullptr;
    CommonDialog m_commonDialog;
    Menus m_menus;
    FontChoice m_fonts;
    WindowState m_state;
    int m_text1Width = 3255;
    int m_text1Height = 1815;
    std::array<LoadableForm*, static_cast<std::size_t>(ModalDialog::Count)> m_modalDialogs {};
    std::function<void()> m_fileWrite;
    std::function<void(const QAction*)> m_beforeShortcut;
    ModalInputGuard* m_inputGuard = nullptr;
    QWindow* m_lastFocusWindow = nullptr;
    bool m_activatedOnce = false;
    std::unique_ptr<FileOpening> m_opening;
};

} // namespace quillet
