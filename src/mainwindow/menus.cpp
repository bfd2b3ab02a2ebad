/*
 * Builds the window's five menus with their captions, access keys and shortcuts, and derives two
 * things from them: the list of items that carry a shortcut, and the HTML help page. buildMenus
 * fills a Menus record with a pointer to every menu and item it creates. itemsWithShortcuts and
 * commandsHelpHtml both walk the same five menus in menu-bar order and read each menu's actions at
 * call time, so they need a record that buildMenus filled. Any item added to one of these menus
 * afterwards shows up in both of them.
 */
#include "menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace quillet {

namespace {

// With the empty default shortcut the item has no key, and itemsWithShortcuts leaves it out.
QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// The menus and items belong to the window's menu bar; the returned record only points to them, so
// it is valid as long as the window lives.
Menus buildMenus(QMainWindow& window)
{
    Menus m;
    QMenuBar* bar = window.menuBar();

    m.File = bar->addMenu(QStringLiteral("&File"));
    m.New1 = addItem(m.File, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m.Open1 = addItem(m.File, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    m.Save = addItem(m.File, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m.Save_As = addItem(m.File, QStringLiteral("Save &As..."));
    m.File->addSeparator();
    m.Page_Setup = addItem(m.File, QStringLiteral("Page Set&up..."));
    // Page Setup and Word Wrap are built disabled, and commandsHelpHtml marks exactly these two as
    // not available.
    m.Page_Setup->setEnabled(false);
    m.Print1 = addItem(m.File, QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    m.File->addSeparator();
    m.Exit1 = addItem(m.File, QStringLiteral("E&xit"));

    m.Edit = bar->addMenu(QStringLiteral("&Edit"));
    m.Undo = addItem(m.Edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m.Edit->addSeparator();
    m.Cut = addItem(m.Edit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    m.Copy = addItem(m.Edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    m.Paste = addItem(m.Edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    m.Delete = addItem(m.Edit, QStringLiteral("De&lete"), QKeySequence(Qt::Key_Delete));
    m.Edit->addSeparator();
    m.Find = addItem(m.Edit, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    m.Find_Next = addItem(m.Edit, QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3));
    m.Replace = addItem(m.Edit, QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    m.Go_To = addItem(m.Edit, QStringLiteral("&Go To..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    m.Edit->addSeparator();
    m.Select_all
        = addItem(m.Edit, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    m.Time_Date = addItem(m.Edit, QStringLiteral("Time/&Date"), QKeySequence(Qt::Key_F5));

    m.Format = bar->addMenu(QStringLiteral("F&ormat"));
    m.Word_Wrap = addItem(m.Format, QStringLiteral("&Word Wrap"));
    m.Word_Wrap->setCheckable(true);
    // Checked and disabled: wrapping shows as on and cannot be switched from this item.
    m.Word_Wrap->setChecked(true);
    m.Word_Wrap->setEnabled(false);
    m.Font = addItem(m.Format, QStringLiteral("&Font..."));

    m.View = bar->addMenu(QStringLiteral("&View"));
    m.Status_Bar = addItem(m.View, QStringLiteral("&Status Bar"));
    m.Status_Bar->setCheckable(true);

    m.Help = bar->addMenu(QStringLiteral("&Help"));
    m.View_Help = addItem(m.Help, QStringLiteral("View &Help"));
    m.Help->addSeparator();
    m.About_Quillet
        = addItem(m.Help, QStringLiteral("About &Orv Quillet"), QKeySequence(Qt::CTRL | Qt::Key_D));
    return m;
}

QList<QAction*> Menus::itemsWithShortcuts() const
{
    QList<QAction*> items;
    // Reads the five menus in menu-bar order. As buildMenus sets them up, this yields 16 items:
    // New, Open, Save and Print from File; the 11 keyed items of Edit; none from Format or View;
    // and About from Help.
    for (QMenu* menu : { File, Edit, Format, View, Help }) {
        for (QAction* action : menu->actions()) {
            // Separators and items built without a key have an empty sequence and are skipped.
            if (!action->shortcut().isEmpty())
                items.append(action);
        }
    }
    return items;
}

QString commandsHelpHtml(const Menus& menus)
{
    QString html
        = QStringLiteral("<h2>Orv Quillet</h2><p>A plain-text editor for one document at a time. "
                         "Every command is in the menu bar; the keys beside them reach them "
                         "directly.</p>");
    // One table for every menu, so that the keys stand in one column from the first menu to the
    // last; each menu's name is a row of its own.
    html += QStringLiteral("<table cellpadding=\"3\" cellspacing=\"0\">");
    for (QMenu* menu : { menus.File, menus.Edit, menus.Format, menus.View, menus.Help }) {
        // The <br> inside the heading cell leaves a blank line above each menu's name.
        html += QStringLiteral("<tr><td colspan=\"2\"><br><b><big>%1</big></b></td></tr>")
                    .arg(menu->title().remove(u'&').toHtmlEscaped());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            QString caption = action->text().remove(u'&');
            // Matched by pointer, so the note follows these two items whatever their captions say.
            if (action == menus.Page_Setup || action == menus.Word_Wrap)
                caption += QStringLiteral(" (not available)");
            // The two-argument arg fills %1 and %2 in one pass, so a %2 inside a caption is never
            // replaced by the key. NativeText writes the key as the platform shows it, and an item
            // without a key gets an empty bold cell.
            html += QStringLiteral("<tr><td width=\"70%\">%1</td><td><b>%2</b></td></tr>")
                        .arg(caption.toHtmlEscaped(),
                            action->shortcut().toString(QKeySequence::NativeText).toHtmlEscaped());
        }
    }
    html += QStringLiteral("</table>");
    // This fixed text is not escaped by toHtmlEscaped, so its > signs are already written as &gt;
    // entities.
    html += QStringLiteral(
        "<h3>Status bar</h3><p>View &gt; Status Bar shows it. Click its first panel to choose "
        "which panels show; click any other panel to read its value.</p>"
        "<h3>Files</h3><p>Each file keeps its own line breaks: a file with LF breaks (as on "
        "Linux), or CR alone, is saved with the same breaks, a file with CR LF or a mix as it "
        "came. A new document is saved with CR LF. Every saved file ends with a line break.</p>"
        "<p>UTF-8 files stay UTF-8, and files that start with a UTF-16 byte-order mark stay "
        "UTF-16 with the same mark. Any other file is read and saved in the Windows-1252 code "
        "page, so every byte survives.</p>"
        "<p>A file named on the command line that does not exist yet opens as an empty document "
        "with that name; Save makes the file.</p>"
        "<h3>Limits</h3><p>Find, Replace, Go To and Select All work on texts of up to 65,535 "
        "characters (a line break counts two); on a longer text they say that it is too long. "
        "Undo goes back one step, and a second Undo redoes it.</p>"
        "<h3>Recovery</h3><p>While the document has unsaved changes, a recovery copy of it is "
        "kept in <tt>~/.local/state/orv-quillet/</tt> (or <tt>$XDG_STATE_HOME/orv-quillet/</tt>). "
        "After a crash, a kill or a logout, the next start offers to bring the text back. The "
        "copy goes when you save, discard the changes or start a new document.</p>"
        "<h3>Settings</h3><p>The font and the status bar's panels are kept in the folder "
        "<tt>AppFiles</tt>: beside the program when you may write there (a build, or a copy "
        "installed in your own folder), otherwise in <tt>~/.config/orv-quillet/AppFiles</tt> "
        "(or <tt>$XDG_CONFIG_HOME/orv-quillet/AppFiles</tt>). They are read at start and written "
        "when the program ends through File &gt; Exit or the close box.</p>");
    return html;
}

} // namespace quillet
