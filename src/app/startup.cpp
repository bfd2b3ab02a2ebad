#include "startup.h"

#include "settings/settingsfolder.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"
#include "statusbar/statusbarcommands.h"

#include <QAction>
#include <QList>
#include <QTextBoundaryFinder>

namespace quillet {

namespace {

constexpr int FirstPanelInString = 2;
constexpr int PanelStringLength = 6;

QString fieldAsText(const SettingsField& field)
{
    return field.kind == SettingsField::Kind::Number ? QString::number(field.number, 'g', 15)
                                                     : field.text;
}

void applyFontSettings(Quillet& window, const SettingsFolder& settings)
{
    TextBox& text = window.Text1();
    FontChoice& fonts = window.fonts();
    QFont font = text.font();

    // The face keeps the name it was given even where the font system draws a look-alike, so the
    // name survives restarts and the font dialog finds it again in its list.
    font.setFamily(fieldAsText(settings.readField(1)));
    text.setFont(font);
    fonts.F_Name = text.font().family();

    fonts.F_Size = static_cast<qint16>(fontSizeFromField(settings.readField(2)));
    font.setPointSize(fonts.F_Size);
    text.setFont(font);

    if (settings.readFlag(3)) {
        font.setBold(true);
        text.setFont(font);
    }
    if (settings.readFlag(4)) {
        font.setItalic(true);
        text.setFont(font);
    }
    const QFont actual = text.font();
    fonts.F_Style = QStringLiteral("Regular");
    if (actual.bold() && actual.italic())
        fonts.F_Style = QStringLiteral("Bold Italic");
    else if (actual.bold())
        fonts.F_Style = QStringLiteral("Bold");
    else if (actual.italic())
        fonts.F_Style = QStringLiteral("Italic");

    fonts.F_Strickthrough = false;
    if (settings.readFlag(5)) {
        font.setStrikeOut(true);
        text.setFont(font);
        fonts.F_Strickthrough = true;
    }
    fonts.F_Underline = false;
    if (settings.readFlag(6)) {
        font.setUnderline(true);
        text.setFont(font);
        fonts.F_Underline = true;
    }
}

// A face name that reading would not give back as it stands (blanks at its ends, a comma, a
// leading quote, a name that reads as a number) is written between double quotes, which reading
// removes again.
QString asSettingsField(const QString& value)
{
    const std::optional<SettingsField> read
        = readFirstField(QString(value + QStringLiteral("\r\n")));
    const bool survivesUnquoted
        = read && read->kind == SettingsField::Kind::Text && read->text == value;
    return survivesUnquoted ? value : u'"' + value + u'"';
}

void applyPanelString(Quillet& window, const QString& flags)
{
    // Characters as a reader counts them: an accented letter or an emoji is one, however many
    // UTF-16 units it takes.
    QList<qsizetype> starts;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, flags);
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary())
        starts.append(at);
    if (starts.size() != PanelStringLength)
        return;
    starts.prepend(0);
    ScratchText& scratch = window.Text2();
    scratch.setText(flags);
    for (int position = 0; position < PanelStringLength; ++position) {
        scratch.setSelStart(starts[position]);
        scratch.setSelLength(starts[position + 1] - starts[position]);
        if (scratch.selText() == u'0')
            window.StatusBar1().panel(position + FirstPanelInString).setVisible(false);
    }
}

} // namespace

bool Form_Load(Quillet& window, StatusBarCommands& statusBar)
{
    Services& services = window.services();
    const SettingsFolder settings(services.programFolder());
    if (!settings.distrust().isEmpty())
        services.messageBox(settings.distrust(), MessageButtons::Ok | MessageButtons::Exclamation,
            QStringLiteral("Settings"));
    try {
        window.Text1().setText(QString());
        window.state().HeightReserve = 880;
        applyFontSettings(window, settings);
        window.menus().Word_Wrap->setChecked(false);
        statusBar.BuildStatusBar();
        window.New1_Click();
        window.CD1().cancelError = true;
        if (settings.readFlag(7))
            statusBar.Status_Bar_Click();
        const SettingsField panels = settings.readField(8);
        applyPanelString(
            window, panels.kind == SettingsField::Kind::Empty ? QString() : panels.text);
    } catch (const StartupFailure& failure) {
        if (failure.kind == StartupFailure::Kind::MissingFolder)
            services.messageBox(
                QStringLiteral("Application Files not found, Please reinstall product."),
                MessageButtons::Ok | MessageButtons::Information, QStringLiteral("Reinstall"));
        else
            services.messageBox(failure.description, MessageButtons::Ok | MessageButtons::Critical,
                QStringLiteral("Error"));
        return false;
    }
    return true;
}

void FileWrite(Quillet& window)
{
    const SettingsFolder settings(window.services().programFolder());
    // The user was told at start-up that this folder is not the user's to keep settings in.
    if (!settings.distrust().isEmpty()) {
        window.services().endProgram(0);
        return;
    }
    const QFont font = window.Text1().font();
    ScratchText& scratch = window.Text2();
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };

    QString panels;
    for (int index = FirstPanelInString; index < FirstPanelInString + PanelStringLength; ++index)
        panels += flag(window.StatusBar1().panel(index).isVisible());

    QStringList values;
    scratch.setText(font.family());
    values << asSettingsField(scratch.text());
    scratch.setText(QString::number(static_cast<qint64>(roundHalfEven(font.pointSizeF()))));
    values << scratch.text();
    values << flag(font.bold()) << flag(font.italic()) << flag(font.strikeOut())
           << flag(font.underline()) << flag(window.menus().Status_Bar->isChecked());
    scratch.setText(panels);
    values << scratch.text();

    // Each file is replaced whole or not at all; one that cannot be written is reported once and
    // the program still ends.
    QString firstError;
    for (int number = 1; number <= values.size(); ++number) {
        QString error;
        if (!settings.writeValue(number, values[number - 1], &error) && firstError.isEmpty())
            firstError = error;
    }
    if (!firstError.isEmpty())
        window.services().messageBox(
            QStringLiteral("The settings could not be saved. %1").arg(firstError),
            MessageButtons::Ok, QStringLiteral("Error"));
    window.services().endProgram(0);
}

} // namespace quillet
