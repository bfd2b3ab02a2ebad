/*
 * Starts the whole program through ProgramFixture and opens its dialogs to check two things: every
 * visible caption fits whole in the room its style gives it, and each label's access key puts the
 * focus on the expected control. formNamed maps the names used in the data tables to the program's
 * loadable forms. captionOf picks out the text to measure, or returns nothing for a control to
 * skip, and captionRoom gives the rectangle that text has to fit in. Each row starts its own
 * fixture, so one dialog's state cannot leak into the next row.
 */
#include "support/programfixture.h"

#include "about/aboutbox.h"
#include "about/aboutcommands.h"
#include "about/developerpage.h"
#include "font/fontcommands.h"
#include "font/fontdialog.h"
#include "mainwindow/quillet.h"
#include "platform/forms/form.h"
#include "search/finddialog.h"
#include "search/gotodialog.h"
#include "search/replacedialog.h"
#include "search/searchcommands.h"
#include "statusbar/customizedialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace quillet;

namespace {

// The program's dialogs by the names the tables use.
LoadableForm* formNamed(Program& program, const QString& name)
{
    // The table is built on each call; QHash::value returns nullptr for a name it does not hold.
    const QHash<QString, LoadableForm*> forms {
        { QStringLiteral("Find"), &program.search().findForm() },
        { QStringLiteral("Replace"), &program.search().replaceForm() },
        { QStringLiteral("Go To Line"), &program.search().goToForm() },
        { QStringLiteral("Font"), &program.font().dialog() },
        { QStringLiteral("Customize Status Bar"), &program.customizeStatusBar() },
        { QStringLiteral("About"), &program.about().frmAbout() },
        { QStringLiteral("Developer"), &program.about().FrmOrv() },
    };
    return forms.value(name);
}

// Where the control draws its caption, by the style's own measure.
QRect captionRoom(const QWidget& control)
{
    // Only buttons get a style measure; labels and other widgets are held to their contents
    // rectangle inside any frame and margins.
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    if (!button)
        return control.contentsRect();
    // The option is filled from the button itself, so the style measures with the button's own
    // font, state and text.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Check boxes and option buttons have their own content elements, which leave out the
    // indicator box, so the caption is measured only against the room beside it.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    return button->style()->subElementRect(element, &option, button);
}

// An empty result means the control is not checked at all.
QString captionOf(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        // Links are laid out by the label's own rich text.
        if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text()))
            return {};
        return label->text();
    }
    return {};
}

} // namespace

class FormCaptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void everyCaptionShowsWhole_data();
    void everyCaptionShowsWhole();
    void labelAccessKeyMovesTheFocusToTheNextControlInTabOrder_data();
    void labelAccessKeyMovesTheFocusToTheNextControlInTabOrder();
};

void FormCaptionsTest::everyCaptionShowsWhole_data()
{
    QTest::addColumn<QString>("form");
    for (const char* form :
        { "Find", "Replace", "Go To Line", "Font", "Customize Status Bar", "About", "Developer" })
        QTest::newRow(form) << QString::fromLatin1(form);
}

void FormCaptionsTest::everyCaptionShowsWhole()
{
    QFETCH(QString, form);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    // Showing the form may bring up a different top-level widget than the holder, so the dialog is
    // found as a visible top-level window other than the main window.
    LoadableForm* holder = formNamed(fixture.program(), form);
    holder->show();
    QWidget* shown = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->isVisible() && candidate != &fixture.window())
            shown = candidate;
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    int captions = 0;
    // findChildren searches all descendants, so controls inside group boxes and frames are checked
    // too.
    for (const QWidget* control : shown->findChildren<QWidget*>()) {
        const QString caption = captionOf(*control);
        // isVisibleTo skips controls that the dialog itself keeps hidden, even though the window
        // is shown.
        if (caption.isEmpty() || !control->isVisibleTo(shown))
            continue;
        ++captions;
        const QRect room = captionRoom(*control);
        // A word-wrapping label is measured at its room's width so the text breaks as the label
        // would break it; any other caption is measured as one line, with width 0 and no wrap.
        const bool wraps = qobject_cast<const QLabel*>(control)
            && static_cast<const QLabel*>(control)->wordWrap();
        // TextShowMnemonic drops the & from the measure, just as it is dropped on screen.
        const QSize needed = control->fontMetrics()
                                 .boundingRect(QRect(0, 0, wraps ? room.width() : 0, 0),
                                     Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0), caption)
                                 .size();
        const QString where = QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6 (control %7x%8)")
                                  .arg(control->metaObject()->className(), caption)
                                  .arg(needed.width())
                                  .arg(needed.height())
                                  .arg(room.width())
                                  .arg(room.height())
                                  .arg(control->width())
                                  .arg(control->height());
        QVERIFY2(
            needed.width() <= room.width() && needed.height() <= room.height(), qPrintable(where));
        // A check box or option button shows its box whole, too.
        if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
            QVERIFY2(control->height() >= control->style()->pixelMetric(QStyle::PM_IndicatorHeight),
                qPrintable(where));
    }
    // Counting the checked captions keeps a dialog from passing when none of its captions were
    // found.
    QVERIFY(captions > 0);
}

void FormCaptionsTest::labelAccessKeyMovesTheFocusToTheNextControlInTabOrder_data()
{
    // Each row gives a dialog, the letter of a label's access key, and the object name of the
    // control that should get the focus.
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("control");
    QTest::newRow("Find: Fi&nd What") << "Find" << int(Qt::Key_N) << "Text1";
    QTest::newRow("Replace: Fi&nd What") << "Replace" << int(Qt::Key_N) << "Text1";
    QTest::newRow("Replace: Re&place With") << "Replace" << int(Qt::Key_P) << "Text2";
    QTest::newRow("Go To: &Line Number") << "Go To Line" << int(Qt::Key_L) << "Text1";
    QTest::newRow("Font: &Font") << "Font" << int(Qt::Key_F) << "Text1";
    QTest::newRow("Font: F&ont Style") << "Font" << int(Qt::Key_O) << "Text2";
    // The size list comes before the size box in the tab order.
    QTest::newRow("Font: &Size") << "Font" << int(Qt::Key_S) << "List3";
}

void FormCaptionsTest::labelAccessKeyMovesTheFocusToTheNextControlInTabOrder()
{
    QFETCH(QString, form);
    QFETCH(int, key);
    QFETCH(QString, control);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    formNamed(fixture.program(), form)->show();
    QWidget* shown = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        // Here the dialog is picked by its window title, so each form name in these rows must
        // match the window title exactly.
        if (candidate->isVisible() && candidate->windowTitle() == form)
            shown = candidate;
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QWidget* target = shown->findChild<QWidget*>(control);
    QVERIFY(target);
    // Away from the control first, as a user would be.
    if (QApplication::focusWidget() == target)
        QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != target);

    // Alt plus the letter goes to whichever control holds the focus, as the user's keystroke
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), target);
}

QTEST_MAIN(FormCaptionsTest)
#include "tst_formcaptions.moc"
