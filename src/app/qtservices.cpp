#include "app/qtservices.h"

#include "platform/desktop/applicationtitle.h"
#include "platform/desktop/fileiconsbyname.h"
#include "platform/desktop/qtprinter.h"
#include "platform/desktop/systemlockkeys.h"
#include "platform/desktop/x11display.h"
#include "platform/desktop/x11selectionreader.h"
#include "platform/files/filenames.h"
#include "platform/forms/helpwindow.h"
#include "platform/textview/clipboardform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <new>

#include <sys/stat.h>

namespace quillet {

namespace {

QMessageBox::Icon iconFor(int buttons)
{
    switch (buttons & 0x70) {
    case MessageButtons::Critical:
        return QMessageBox::Critical;
    case MessageButtons::Question:
        return QMessageBox::Question;
    case MessageButtons::Exclamation:
        return QMessageBox::Warning;
    case MessageButtons::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct NameFilters
{
    QStringList filters;
    QStringList patterns;
    QList<bool> matchesEverything;
};

// "Description|pattern|..." pairs become the dialog's filters. A "*.*" pattern means every file, as
// the filter's wording promises, although Qt would only match names holding a dot.
NameFilters nameFiltersFrom(const QString& filter)
{
    NameFilters result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        const QString suffix = QStringLiteral("(%1)").arg(pattern);
        result.filters.append(description.endsWith(suffix)
                ? description
                : QStringLiteral("%1 (%2)").arg(description, pattern));
        result.patterns.append(pattern);
        result.matchesEverything.append(pattern == QStringLiteral("*.*") || pattern == u'*');
    }
    return result;
}

// Whether a file name holds bytes that are not UTF-8, each kept as a stand-in (filenames.h).
bool namesBytesOtherThanUtf8(const QString& name)
{
    return nativeFileName(name) != name.toUtf8();
}

bool existsByNativeName(const QString& path)
{
    struct stat status;
    return ::lstat(nativeFileName(path).constData(), &status) == 0;
}

std::optional<QString> runFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    // Types and icons come from names: the dialog never opens a file to look at it. The provider
    // outlives the dialog, whose model asks it from a thread of its own.
    FileIconsByName icons;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setWindowTitle(
        mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
    QString extension = request.defaultExtension;
    if (extension.startsWith(QStringLiteral("*.")))
        extension.remove(0, 2);

    const NameFilters filters = nameFiltersFrom(request.filter);
    if (!filters.filters.isEmpty())
        dialog.setNameFilters(filters.filters);
    // A name typed without an extension is kept as typed (Makefile stays Makefile), as the
    // desktop's own dialogs keep it; only while the chosen type is the default extension's own does
    // such a name get that extension.
    auto suffixForType = [&dialog, &filters, &request, extension](const QString& chosen) {
        const qsizetype index = filters.filters.indexOf(chosen);
        const bool extensionsType
            = index >= 0 && filters.patterns[index] == request.defaultExtension;
        dialog.setDefaultSuffix(extensionsType ? extension : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixForType);
    suffixForType(dialog.selectedNameFilter());
    auto widenAllFiles = [&dialog, &filters](const QString& chosen) {
        const qsizetype index = filters.filters.indexOf(chosen);
        if (index >= 0 && filters.matchesEverything[index]) {
            if (auto* model = dialog.findChild<QFileSystemModel*>())
                model->setNameFilters({ QStringLiteral("*") });
        }
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, widenAllFiles);
    if (!filters.filters.isEmpty())
        widenAllFiles(filters.filters.front());

    // Left alone, the dialog would start in the working folder, which is wherever the program was
    // started from; a folder removed since it was used gives way to the home folder too.
    // A name kept from an earlier dialog brings only the name: its folder would override this one.
    const bool folderThere = !request.folder.isEmpty() && QFileInfo(request.folder).isDir();
    dialog.setDirectory(folderThere ? request.folder : QDir::homePath());
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFileInfo(request.fileName).fileName());
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().front();
        // The dialog looks a name up as UTF-8, and a name that is not (kept from the file the
        // document came from) never seems to be there: asked here instead, by the name's bytes.
        if (mode == QFileDialog::AcceptSave && request.confirmOverwrite
            && namesBytesOtherThanUtf8(chosen) && existsByNativeName(chosen)) {
            const QString question
                = QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                      .arg(QFileInfo(chosen).fileName());
            if (QMessageBox::warning(&dialog, dialog.windowTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                continue;
        }
        return chosen;
    }
}

// A box left without an answer, by Esc or by its close box, answers Cancel whatever its buttons.
// Left to itself the toolkit takes the No of a Yes/No box for that, and a question whose No throws
// something away must not lose it to a user who only put the question off.
class AnsweredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    bool unanswered() const { return m_unanswered; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel))
            m_unanswered = true;
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // A button that was clicked closes the box without this event; one that is here with no
        // button clicked is the close box.
        if (!clickedButton())
            m_unanswered = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool m_unanswered = false;
};

} // namespace

QtServices::QtServices()
    : m_lockKeys(createSystemLockKeys())
{ }

QtServices::~QtServices()
{
    delete m_help.data();
}

MessageResult QtServices::messageBox(const QString& text, int buttons, const QString& title)
{
    AnsweredBox box(iconFor(buttons), title.isEmpty() ? applicationTitle() : title, text,
        QMessageBox::NoButton, QApplication::activeWindow());
    QList<QAbstractButton*> order;
    switch (buttons & 7) {
    case MessageButtons::YesNoCancel:
        order = { box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No),
            box.addButton(QMessageBox::Cancel) };
        break;
    case MessageButtons::YesNo:
        order = { box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No) };
        break;
    default:
        order = { box.addButton(QMessageBox::Ok) };
        break;
    }
    const int defaultIndex = (buttons & MessageButtons::DefaultButton2) ? 1 : 0;
    if (defaultIndex < order.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(order[defaultIndex]));
    box.exec();
    if (box.unanswered())
        return MessageResult::Cancel;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    case QMessageBox::Ok:
        return MessageResult::Ok;
    default:
        return MessageResult::Cancel;
    }
}

void QtServices::beep()
{
    QApplication::beep();
}

std::optional<QString> QtServices::openFileName(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtServices::saveFileName(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

void QtServices::showHelp(const QString& title, const QString& html)
{
    if (!m_help)
        m_help = new HelpWindow;
    // The window the user asked from: menus do not take the activation from it.
    m_help->showText(title, html, QApplication::activeWindow());
}

QDateTime QtServices::now()
{
    return QDateTime::currentDateTime();
}

LockKeys& QtServices::lockKeys()
{
    return *m_lockKeys;
}

X11SelectionReader* QtServices::selectionReader()
{
    if (!m_selectionReader && QGuiApplication::platformName() == QStringLiteral("xcb"))
        m_selectionReader = std::make_unique<X11SelectionReader>(qtDisplayName());
    return m_selectionReader.get();
}

namespace {

QClipboard::Mode modeOf(ClipboardSource source)
{
    return source == ClipboardSource::Selection ? QClipboard::Selection : QClipboard::Clipboard;
}

const char* selectionNameOf(ClipboardSource source)
{
    return source == ClipboardSource::Selection ? "PRIMARY" : "CLIPBOARD";
}

// The toolkit's own reading: for what this program holds itself, and for desktops other than X11.
ClipboardContent toolkitText(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(mode) : nullptr;
    if (!data || !carriesDocumentText(*data))
        return {};
    try {
        // The selection this program made carries the document's own characters; the clipboard's
        // are matched by the editing commands, which remember what they put there.
        if (mode == QClipboard::Selection)
            return { ClipboardRead::Text, documentTextOf(*data), ClipboardForm::Document };
        ClipboardContent content { ClipboardRead::Text, data->text() };
        if (content.text.isEmpty())
            content.read = ClipboardRead::NoText;
        return content;
    } catch (const std::bad_alloc&) {
        return { ClipboardRead::NotEnoughMemory, {} };
    }
}

bool ownedHere(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard
        && (mode == QClipboard::Selection ? clipboard->ownsSelection()
                                          : clipboard->ownsClipboard());
}

} // namespace

// The toolkit asks another program for its clipboard on the windows' own connection and waits
// seconds for an answer, or takes a text of any size whole; here the owner gets a short wait, and
// a text that does not fit is refused.
ClipboardOffer QtServices::clipboardOffer()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // This program's own text is at hand, whatever its size: an empty one offers none.
    if (ownedHere(QClipboard::Clipboard))
        return data && !data->text().isEmpty() ? ClipboardOffer::Text : ClipboardOffer::NoText;
    X11SelectionReader* reader = selectionReader();
    if (!reader)
        return data && data->hasText() ? ClipboardOffer::Text : ClipboardOffer::NoText;
    return reader->offersText(selectionNameOf(ClipboardSource::Clipboard)) == SelectionAnswer::Text
        ? ClipboardOffer::Text
        : ClipboardOffer::NoText;
}

ClipboardContent QtServices::clipboardText(ClipboardSource source)
{
    const QClipboard::Mode mode = modeOf(source);
    X11SelectionReader* reader = selectionReader();
    if (!reader || ownedHere(mode))
        return toolkitText(mode);
    SelectionReading reading = reader->readText(selectionNameOf(source));
    switch (reading.answer) {
    case SelectionAnswer::Text:
        return { ClipboardRead::Text, std::move(reading.text) };
    case SelectionAnswer::NotEnoughMemory:
        return { ClipboardRead::NotEnoughMemory, {} };
    case SelectionAnswer::NoText:
    case SelectionAnswer::NoAnswer:
        break;
    }
    return {};
}

void QtServices::setClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

bool QtServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool QtServices::startProgram(const QString& path)
{
    return QProcess::startDetached(path, {});
}

QString QtServices::programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString QtServices::stateFolder()
{
    // The desktop's folder convention: a relative path there is to be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/orv-quillet");
}

void QtServices::endProgram(int exitCode)
{
    // Windows close with the program; nothing else runs once the event loop returns.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(exitCode);
}

std::optional<int> QtServices::printDialog(const QString& pdfFileName)
{
    // Without a print system the dialog still offers printing to a PDF file.
    QPrinter& device = systemPrinter().device();
    QPrintDialog dialog(&device, QApplication::activeWindow());
    // The dialog would offer a fixed name in the working folder, or the file printed last; its
    // file name box has no interface of its own.
    if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        fileName->setText(QDir::home().filePath(pdfFileName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return device.copyCount();
}

Printer& QtServices::printer()
{
    return systemPrinter();
}

QtPrinter& QtServices::systemPrinter()
{
    // Asking the print system for its printers can take a while: only printing pays for it.
    if (!m_printer)
        m_printer = std::make_unique<QtPrinter>();
    return *m_printer;
}

} // namespace quillet
