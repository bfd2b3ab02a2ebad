#include "quillet.h"

#include "fileopening.h"

#include "modalinputguard.h"
#include "textarealayout.h"

#include "platform/desktop/filedrop.h"
#include "platform/desktop/services.h"
#include "platform/files/memoryroom.h"
#include "platform/forms/conversions.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/form.h"
#include "platform/forms/screenfit.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/text/brokentexts.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace quillet {

namespace {
constexpr int DesignClientWidth = 10230;
constexpr int DesignClientHeight = 6240;
constexpr int TextTop = 0;
// The caption and borders a framed window adds to its outer size. Where the window system draws no
// frame at all, the outer size counts them anyway, so that dialogs placed from it stand where they
// would beside a framed window; the text area takes whatever chrome is really there.
constexpr int FrameWidth = 120;
constexpr int FrameHeight = 465;
} // namespace

Quillet::Quillet(Services& services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_commonDialog(services)
{
    setWindowTitle(QStringLiteral("Orv Quillet"));
    m_menus = buildMenus(*this);

    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_text1 = new TextBox(m_client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_statusBar = new StatusBarControl(services, m_client);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_text1->installEventFilter(this);

    // The text area's own menu would offer undo and clipboard commands that bypass the program's:
    // right-click shows the Edit menu's items, enabled as opening the Edit menu enables them.
    auto* editMenu = new QMenu(m_text1);
    editMenu->setObjectName(QStringLiteral("Text1ContextMenu"));
    editMenu->addActions(m_menus.Edit->actions());
    connect(editMenu, &QMenu::aboutToShow, m_menus.Edit, &QMenu::aboutToShow);
    m_text1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text1, &QWidget::customContextMenuRequested, editMenu,
        [this, editMenu](QPoint at) { editMenu->popup(m_text1->viewport()->mapToGlobal(at)); });

    // The text area's other clipboard and undo keys (Shift+Insert, Shift+Del, Ctrl+Insert) run the
    // Edit menu's commands, so every paste follows the same rule.
    connect(m_text1, &TextBox::editKeyPressed, this, [this](QKeySequence::StandardKey key) {
        QAction* item = key == QKeySequence::Undo ? m_menus.Undo
            : key == QKeySequence::Cut            ? m_menus.Cut
            : key == QKeySequence::Copy           ? m_menus.Copy
            : key == QKeySequence::Paste          ? m_menus.Paste
                                                  : nullptr;
        if (!item)
            return;
        if (m_beforeShortcut)
            m_beforeShortcut(item);
        if (item->isEnabled())
            item->trigger();
    });

    connect(m_menus.New1, &QAction::triggered, this, &Quillet::New1_Click);
    connect(m_menus.Open1, &QAction::triggered, this, &Quillet::Open1_Click);
    connect(m_menus.Save, &QAction::triggered, this, &Quillet::Save_Click);
    connect(m_menus.Save_As, &QAction::triggered, this, &Quillet::Save_As_Click);
    connect(m_menus.Exit1, &QAction::triggered, this, &Quillet::Exit1_Click);
    connect(m_menus.Print1, &QAction::triggered, this, &Quillet::Print1_Click);
    connect(m_menus.View_Help, &QAction::triggered, this, &Quillet::View_Help_Click);
    new FileDrop(*this, [this](const QString& path) { openFile(path); });
    connect(&BrokenTexts::instance(), &BrokenTexts::found, this, &Quillet::keepIntactText,
        Qt::QueuedConnection);

    m_inputGuard = new ModalInputGuard(*this, [this] { return showingModalDialog(); });

    // Activation counts when the window becomes the program's active window; coming back from
    // another program counts only while a dialog that acts modal is showing, so that the main
    // window is never worked on behind it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        QWindow* before = m_lastFocusWindow;
        m_lastFocusWindow = now;
        if (now && now == windowHandle() && (before || !m_activatedOnce || showingModalDialog())) {
            m_activatedOnce = true;
            Form_Activate();
        }
    });

    const QSize client(
        twipsToPixels(DesignClientWidth, this), twipsToPixels(DesignClientHeight, this));
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
    keepOnScreen(*this);
    centerOnScreen(*this);
    layoutControls();
}

Quillet::~Quillet() = default;

double Quillet::leftTwips() const
{
    return pixelsToTwips(frameGeometry().x(), this);
}

double Quillet::topTwips() const
{
    return pixelsToTwips(frameGeometry().y(), this);
}

bool Quillet::hasWindowFrame() const
{
    return frameGeometry().size() != geometry().size();
}

double Quillet::widthTwips() const
{
    return pixelsToTwips(frameGeometry().width(), this) + (hasWindowFrame() ? 0 : FrameWidth);
}

double Quillet::heightTwips() const
{
    return pixelsToTwips(frameGeometry().height(), this) + (hasWindowFrame() ? 0 : FrameHeight);
}

void Quillet::setText1HeightTwips(int height)
{
    m_text1Height = std::max(height, 0);
    layoutControls();
}

void Quillet::layoutControls()
{
    m_text1->setGeometry(twipsToPixels(TextLeftTwips, this), twipsToPixels(TextTop, this),
        twipsToPixels(m_text1Width, this), twipsToPixels(m_text1Height, this));
    // The status bar keeps itself docked along the bottom edge.
    const int barHeight = twipsToPixels(m_statusBar->heightInTwips(), this);
    m_statusBar->setGeometry(0, m_client->height() - barHeight, m_client->width(), barHeight);
}

void Quillet::Form_Resize()
{
    const int outerWidth = qRound(widthTwips());
    const int outerHeight = qRound(heightTwips());
    const WindowChrome chrome { outerWidth - qRound(pixelsToTwips(m_client->width(), this)),
        outerHeight - qRound(pixelsToTwips(m_client->height(), this)) };
    const TextAreaSize size = textAreaAfterResize(
        outerWidth, outerHeight, m_state.HeightReserve, m_text1Height, chrome);
    m_text1Width = size.width;
    m_text1Height = size.height;
    layoutControls();
}

void Quillet::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Quillet::setModalDialog(ModalDialog which, LoadableForm* form)
{
    m_modalDialogs[static_cast<std::size_t>(which)] = form;
}

void Quillet::Form_Activate()
{
    for (LoadableForm* dialog : m_modalDialogs) {
        if (dialog && dialog->isVisible()) {
            m_services.beep();
            m_inputGuard->dismissMenus();
            dialog->show();
            return;
        }
    }
}

LoadableForm* Quillet::showingModalDialog() const
{
    for (LoadableForm* dialog : m_modalDialogs) {
        if (dialog && dialog->isLoaded() && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void Quillet::closeEvent(QCloseEvent* event)
{
    if (!askToSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    FileWrite();
}

void Quillet::FileWrite()
{
    if (m_fileWrite)
        m_fileWrite();
    else
        m_services.endProgram(0);
}

void Quillet::View_Help_Click()
{
    m_services.showHelp(QStringLiteral("Orv Quillet Help"), commandsHelpHtml(m_menus));
}

bool Quillet::eventFilter(QObject* watched, QEvent* event)
{
    // The text area claims Del and the editing keys for itself; an enabled menu item takes its
    // key first, and a disabled one leaves the key to the text area.
    if (watched == m_text1 && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        const QList<QAction*> items = m_menus.itemsWithShortcuts();
        const auto item = std::find_if(items.begin(), items.end(),
            [&](const QAction* action) { return action->shortcut() == pressed; });
        if (item != items.end()) {
            if (m_beforeShortcut)
                m_beforeShortcut(*item);
            if ((*item)->isEnabled()) {
                event->ignore();
                return true;
            }
        }
    }
    if (watched == m_text1 && replacesSelectionWithoutRoom(event)) {
        showError(notEnoughMemoryMessage());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A key that replaces a large selection has the view take out and lay out again a large part of
// what it shows; with no memory to spare the key is refused before anything changes.
bool Quillet::replacesSelectionWithoutRoom(QEvent* event) const
{
    constexpr qint64 SmallSelection = 65536;
    bool edits = false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        edits = !key->text().isEmpty() || key->key() == Qt::Key_Backspace
            || key->key() == Qt::Key_Delete;
    } else if (event->type() == QEvent::InputMethod) {
        edits = !static_cast<const QInputMethodEvent*>(event)->commitString().isEmpty();
    }
    if (!edits)
        return false;
    const qint64 selected = m_text1->selLength();
    return selected > SmallSelection && !memoryRoomFor(selected * TextBoxBytesPerCharacter);
}

} // namespace quillet
