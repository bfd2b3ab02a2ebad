#include "program.h"

#include "about/aboutcommands.h"
#include "about/artwork.h"
#include "app/startup.h"
#include "editing/editcommands.h"
#include "font/fontcommands.h"
#include "mainwindow/quillet.h"
#include "platform/desktop/registry.h"
#include "platform/files/rewritenotes.h"
#include "platform/forms/facesubstitutes.h"
#include "platform/forms/form.h"
#include "platform/textview/caretblinklimit.h"
#include "recovery/recoverycopy.h"
#include "search/searchcommands.h"
#include "statusbar/customizedialog.h"
#include "statusbar/statusbarcommands.h"

#include <QTimer>

namespace quillet {

namespace {

// The look-alike faces go in before any window asks for a font, so the font system is read once
// with them, and the text area's face from the settings finds its look-alike.
std::unique_ptr<Quillet> makeWindow(Services& services)
{
    installFaceSubstitutes();
    return std::make_unique<Quillet>(services);
}

} // namespace

Program::Program(Services& services)
    : m_caretBlinkLimit(std::make_unique<CaretBlinkLimit>())
    , m_registry(std::make_unique<Registry>(Registry::forThisMachine()))
    , m_window(makeWindow(services))
{
    m_statusBar = new StatusBarCommands(*m_window);
    m_editing = new EditCommands(*m_window);
    m_search = std::make_unique<SearchCommands>(*m_window);
    m_about = std::make_unique<AboutCommands>(*m_window, *m_registry);
    m_font = std::make_unique<FontCommands>(*m_window);
    m_customizeStatusBar = std::make_unique<FormHolder<CustomizeDialog>>(
        [this] { return new CustomizeDialog(m_window->StatusBar1()); });
    m_statusBar->setCustomizeDialog(m_customizeStatusBar.get());
    m_window->setModalDialog(ModalDialog::StatusBar, m_customizeStatusBar.get());
    m_window->setWindowIcon(productIcon());
    m_window->setFileWrite([this] { FileWrite(*m_window); });
    m_recovery = std::make_unique<RecoveryCopy>(*m_window, services.stateFolder());
    // A file rewritten in place is half old, half new while it is written: the next start is
    // told where its old text is should this program be killed meanwhile.
    setRewriteNotesFolder(services.stateFolder());
}

Program::~Program() = default;

bool Program::load()
{
    return Form_Load(*m_window, *m_statusBar);
}

void Program::show(const QString& fileToOpen)
{
    m_window->show();
    // Asked once the window is on the screen, so the question has its document behind it. The
    // file named at the start comes after it, as Open would bring it: recovered text is then
    // in the window, and the save-changes prompt asks before it goes.
    QTimer::singleShot(0, m_window.get(), [this, fileToOpen] {
        m_window->offerInterruptedSaves();
        m_recovery->offerEarlierCopies();
        if (!fileToOpen.isEmpty())
            m_window->openFile(fileToOpen);
    });
}

} // namespace quillet
