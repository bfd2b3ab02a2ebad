/*
 * Builds the font dialog, fills its face, style and size lists, sets them from the window's
 * current font choice, and keeps a sample label in step with what is picked. List clicks copy the
 * item into the box beside it, and the boxes' change handlers restyle the sample. OK writes the
 * choice into the window's FontChoice and the text box's font; OK and Cancel both end through the
 * unload callback. The size state lives in FontDialogState, held outside the dialog, so it
 * outlasts each load.
 */
#include "fontdialog.h"

#include "fontlists.h"
#include "sampleplacement.h"
#include "sizebox.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/formcontrols.h"
#include "platform/forms/listbox.h"
#include "platform/forms/screenfit.h"
#include "platform/textview/textbox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillet {

using namespace Qt::StringLiterals;

namespace {

constexpr int ClientWidth = 6405;
constexpr int ClientHeight = 7230;
// The size box takes at most three characters.
constexpr int SizeBoxLimit = 3;
// The sample's starting place in the Sample frame, in twips, until the size box moves it.
constexpr double SampleDesignLeft = 1920;
constexpr double SampleDesignTop = 720;

} // namespace

FontDialog::FontDialog(Quillet& window, FontDialogState& state, std::function<void()> unload)
    : m_window(window)
    , m_state(state)
    , m_unload(std::move(unload))
{
    setObjectName(QStringLiteral("Font_Dialog"));
    setUpFixedDialog(*this, QStringLiteral("Font"), ClientWidth, ClientHeight);
    centerOnScreen(*this);

    // Handlers are connected before Form_Load, so the texts and checks it sets reach the sample
    // through the same handlers a user's edits would.
    buildControls();
    connectHandlers();
    Form_Load();
}

void FontDialog::buildControls()
{
    FormControls controls(*this);
    // The last argument is the stop in the tab order: OK and Cancel take the first two, and the
    // size list comes before its box.
    m_label1 = controls.add<QLabel>(u"Label1"_s, u"&Font :"_s, { 300, 300, 540, 240 }, 2);
    m_text1 = controls.add<QLineEdit>(u"Text1"_s, {}, { 300, 600, 2400, 320 }, 3);
    m_list1 = controls.add<ListBox>(u"List1"_s, {}, { 300, 900, 2400, 2400 }, 4);
    m_label2 = controls.add<QLabel>(u"Label2"_s, u"F&ont Style:"_s, { 3000, 300, 1020, 240 }, 5);
    m_text2 = controls.add<QLineEdit>(u"Text2"_s, {}, { 3000, 600, 2000, 320 }, 6);
    m_list2 = controls.add<ListBox>(u"List2"_s, {}, { 3000, 900, 2000, 2400 }, 7);
    m_label3 = controls.add<QLabel>(u"Label3"_s, u"&Size :"_s, { 5250, 300, 540, 240 }, 8);
    m_list3 = controls.add<ListBox>(u"List3"_s, {}, { 5250, 900, 800, 2400 }, 9);
    m_text3 = controls.add<QLineEdit>(u"Text3"_s, {}, { 5250, 600, 800, 320 }, 10);
    m_frame1 = controls.add<QGroupBox>(u"Frame1"_s, u"Effects"_s, { 300, 3400, 5750, 700 }, 11);
    m_check1 = controls.add<QCheckBox>(
        u"Check1"_s, u"S&trikethrugh"_s, { 200, 300, 1500, 200 }, 12, m_frame1);
    m_check2 = controls.add<QCheckBox>(
        u"Check2"_s, u"&Underline"_s, { 2925, 300, 1500, 200 }, 13, m_frame1);
    m_frame2 = controls.add<QGroupBox>(u"Frame2"_s, u"Sample"_s, { 300, 4300, 5750, 1700 }, 14);
    m_ok = controls.add<QPushButton>(u"OK"_s, u"O&K"_s, { 3500, 6400, 1200, 400 }, 0);
    m_cancel = controls.add<QPushButton>(u"Cancel"_s, u"&Cancel"_s, { 4850, 6400, 1200, 400 }, 1);

    // The sample moves with its size, so it is placed by its own rule rather than at a design
    // rectangle; as a label it is no stop in the tab order anyway.
    m_sample = new QLabel(QStringLiteral("Pelmora"), m_frame2);
    m_sample->setObjectName(u"Sample_Text"_s);
    // The position is set before setSampleFont, which places the sample at it.
    m_sampleLeft = SampleDesignLeft;
    m_sampleTop = SampleDesignTop;
    setSampleFont(font());

    // The style box only mirrors the style list; typing there could change nothing.
    m_text2->setReadOnly(true);
    m_text3->setMaxLength(SizeBoxLimit);
    m_ok->setDefault(true);
    // Bold Arial, auto-size.
    for (QLabel* label : { m_label1, m_label2, m_label3 }) {
        label->setFont(boldFont(QStringLiteral("Arial"), 9.75));
        label->adjustSize();
    }
    controls.finish();
}

void FontDialog::connectHandlers()
{
    connect(m_list1, &ListBox::click, this, &FontDialog::List1_Click);
    connect(m_list2, &ListBox::click, this, &FontDialog::List2_Click);
    connect(m_list3, &ListBox::click, this, &FontDialog::List3_Click);
    connect(m_text1, &QLineEdit::textChanged, this, &FontDialog::Text1_Change);
    connect(m_text2, &QLineEdit::textChanged, this, &FontDialog::Text2_Change);
    connect(m_text3, &QLineEdit::textChanged, this, &FontDialog::Text3_Change);
    // Key presses in the size box reach eventFilter first, where refused keys are swallowed.
    m_text3->installEventFilter(this);
    // toggled fires on setChecked too, so the checks Form_Load sets restyle the sample.
    connect(m_check1, &QCheckBox::toggled, this, &FontDialog::Check1_Click);
    connect(m_check2, &QCheckBox::toggled, this, &FontDialog::Check2_Click);
    connect(m_ok, &QPushButton::clicked, this, &FontDialog::OK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &FontDialog::Cancel_Click);
}

void FontDialog::FillFontLists()
{
    m_list1->addItems(fontFaces());
    for (const FontStyle& style : fontStyles())
        m_list2->addItem(style.name);
    for (int size : fontSizes())
        m_list3->addItem(QString::number(size));
}

void FontDialog::Form_Load()
{
    FillFontLists();
    const FontChoice& fonts = m_window.fonts();

    // The loop leaves the list on the matching face, or on its last item when none matches; an
    // unlisted face is then shown typed in the box.
    bool faceListed = false;
    for (int index = 0; index < m_list1->listCount() && !faceListed; ++index) {
        m_list1->setListIndex(index);
        faceListed = fonts.F_Name == m_list1->text();
    }
    if (!faceListed)
        m_text1->setText(fonts.F_Name);

    const std::array<FontStyle, 4>& styles = fontStyles();
    for (int index = 0; index < static_cast<int>(styles.size()); ++index) {
        if (fonts.F_Style == styles[index].name) {
            m_list2->setItemSelected(index, true);
            break;
        }
    }

    bool sizeListed = false;
    for (int index = 0; index < m_list3->listCount() && !sizeListed; ++index) {
        m_list3->setListIndex(index);
        sizeListed = readStrictNumber(m_list3->text()) == fonts.F_Size;
    }
    // An unlisted size goes into the box, and Text3_Change then sizes and places the sample from
    // it.
    if (!sizeListed)
        m_text3->setText(QString::number(fonts.F_Size));

    // Only a true value is set: the boxes start unchecked, and setting false would not toggle
    // them.
    if (fonts.F_Strickthrough)
        m_check1->setChecked(true);
    if (fonts.F_Underline)
        m_check2->setChecked(true);
}

void FontDialog::List1_Click()
{
    m_text1->setText(m_list1->text());
}

void FontDialog::List2_Click()
{
    m_text2->setText(m_list2->text());
}

void FontDialog::List3_Click()
{
    // The list has no selection right after the size box removed it; the box keeps its text then.
    if (!m_list3->text().isEmpty())
        m_text3->setText(m_list3->text());
}

void FontDialog::Text1_Change()
{
    // The sample shows the list's face, not what was typed into the box.
    QFont font = m_sample->font();
    font.setFamily(m_list1->text());
    setSampleFont(font);
}

void FontDialog::Text2_Change()
{
    const std::array<FontStyle, 4>& styles = fontStyles();
    for (int index = 0; index < static_cast<int>(styles.size()); ++index) {
        // Every selected style is applied in turn, so with more than one selected the last wins.
        if (m_list2->isItemSelected(index)) {
            QFont font = m_sample->font();
            font.setBold(styles[index].bold);
            font.setItalic(styles[index].italic);
            setSampleFont(font);
        }
    }
}

void FontDialog::Text3_Change()
{
    const QString text = m_text3->text();
    // Only a positive size reaches the sample; otherwise it keeps its last size while its place is
    // still worked out from the text.
    m_state.SampleSize = sampleSizeFrom(text);
    if (m_state.SampleSize > 0) {
        QFont font = m_sample->font();
        font.setPointSize(m_state.SampleSize);
        setSampleFont(font);
    }

    // The font is set first, so the measured width and height are those of the resized sample.
    const SamplePlacement placement
        = placeSample(sampleWidthTwips(), sampleHeightTwips(), readLenientNumber(text));
    m_sampleLeft = placement.left;
    m_sampleTop = placement.top;
    placeSampleControl();

    // SizeIndex remembers the last listed size selected, so a typed size missing from the list can
    // unselect it, even after a reload.
    const int index = fontSizeIndex(m_state.SampleSize);
    if (index >= 0) {
        m_list3->setItemSelected(index, true);
        m_state.SizeIndex = static_cast<qint16>(index);
    } else {
        m_list3->setItemSelected(m_state.SizeIndex, false);
    }
}

bool FontDialog::Text3_KeyPress(const QKeyEvent& key)
{
    // Returning true consumes the key after the beep; false leaves it to the line edit.
    if (!sizeBoxRefuses(key.key(), key.modifiers(), key.text()))
        return false;
    m_window.services().beep();
    return true;
}

void FontDialog::Check1_Click()
{
    // Each toggle flips the sample's strikeout rather than copying the box's state.
    QFont font = m_sample->font();
    font.setStrikeOut(!font.strikeOut());
    setSampleFont(font);
}

void FontDialog::Check2_Click()
{
    QFont font = m_sample->font();
    font.setUnderline(!font.underline());
    setSampleFont(font);
}

void FontDialog::OK_Click()
{
    Services& services = m_window.services();
    // A refused size leaves the dialog open with nothing changed.
    const SizeRefusal refusal = sizeRefusal(m_text3->text());
    if (refusal != SizeRefusal::None) {
        services.messageBox(refusal == SizeRefusal::Empty
                ? QStringLiteral("Size is Empty")
                : QStringLiteral("Can't Assign Zero As Size"),
            MessageButtons::Ok | MessageButtons::Critical, QStringLiteral("Font Size"));
        return;
    }

    TextBox& text = m_window.Text1();
    FontChoice& fonts = m_window.fonts();
    QFont font = text.font();

    // An emptied face box keeps the face the text already has rather than asking for no face.
    QString face = m_text1->text();
    if (face.trimmed().isEmpty())
        face = font.family();
    // The face goes through the sample, and F_Name is read back from the sample's font.
    QFont sampleFont = m_sample->font();
    sampleFont.setFamily(face);
    setSampleFont(sampleFont);
    fonts.F_Name = m_sample->font().family();
    font.setFamily(fonts.F_Name);

    const std::array<FontStyle, 4>& styles = fontStyles();
    for (int index = 0; index < static_cast<int>(styles.size()); ++index) {
        if (m_list2->isItemSelected(index)) {
            font.setBold(styles[index].bold);
            font.setItalic(styles[index].italic);
        }
    }
    // F_Style is the list's text, while the font's bold and italic come from each selected item.
    fonts.F_Style = m_list2->text();

    // The sample's size is always one the size box gave it, so it fits.
    fonts.F_Size = toInt16(m_sample->font().pointSizeF()).value_or(fonts.F_Size);
    font.setPointSize(fonts.F_Size);

    fonts.F_Strickthrough = m_check1->isChecked();
    font.setStrikeOut(fonts.F_Strickthrough);
    fonts.F_Underline = m_check2->isChecked();
    font.setUnderline(fonts.F_Underline);

    // The text box's font is set once, after every part of it is chosen, and only then is the
    // dialog unloaded.
    text.setFont(font);
    m_unload();
}

void FontDialog::Cancel_Click()
{
    m_unload();
}

// Escape and the close button reach reject, so they unload the dialog as Cancel does instead of
// only hiding it.
void FontDialog::reject()
{
    Cancel_Click();
}

bool FontDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text3 && event->type() == QEvent::KeyPress
        && Text3_KeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

double FontDialog::sampleWidthTwips() const
{
    // Measuring fits the sample first, so a font changed while hidden is measured as it will show.
    fitSampleToText();
    return pixelsToTwips(m_sample->width(), this);
}

double FontDialog::sampleHeightTwips() const
{
    fitSampleToText();
    return pixelsToTwips(m_sample->height(), this);
}

// Fitting waits while the dialog is hidden and happens in showEvent or at the next measurement;
// the sample is placed at its stored position either way.
void FontDialog::setSampleFont(const QFont& font)
{
    m_sample->setFont(font);
    m_sampleUnfitted = true;
    if (isVisible())
        fitSampleToText();
    placeSampleControl();
}

// Const so the measuring getters can call it; the label is resized to its text's advance width and
// the font's line height.
void FontDialog::fitSampleToText() const
{
    if (!m_sampleUnfitted)
        return;
    m_sampleUnfitted = false;
    const QFontMetrics metrics(m_sample->font());
    m_sample->resize(metrics.horizontalAdvance(m_sample->text()), metrics.height());
}

void FontDialog::showEvent(QShowEvent* event)
{
    // Fitted before the base show, so the sample first appears at its fitted size.
    fitSampleToText();
    QDialog::showEvent(event);
}

void FontDialog::placeSampleControl()
{
    // The stored place is in twips, converted with this dialog's metrics; the sample is a child of
    // the Sample frame, so it is placed within that frame.
    m_sample->move(twipsToPixels(m_sampleLeft, this), twipsToPixels(m_sampleTop, this));
}

} // namespace quillet
