/*
 * Tests how the editor's eight settings files in the AppFiles folder are read at start and written
 * at exit. A ProgramFixture owns a temporary program folder, the main window and fake services.
 * Each test first prepares the files by writing them, damaging them, or changing permissions,
 * ownership or mounts. It then calls start or load and checks the text area's font, the font
 * variables, the status bar, its panels and the messages shown; many then trigger Exit1 and read
 * the files back. Files one to eight hold the face, size, bold, italic, strikethrough, underline,
 * status bar flag and a panel string. Tests that need root skip themselves otherwise.
 */
#include "support/programfixture.h"
#include "support/systemfaults.h"

#include "mainwindow/quillet.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

namespace {

using Settings = QList<QByteArray>; // the eight files' bytes, AppFile1 first

// Bold and underlined, status bar shown, last three panels hidden; every line ends in CR LF, which
// is also what exit writes.
const Settings ExampleSettings { "Courier New\r\n", "12\r\n", "1\r\n", "0\r\n", "0\r\n", "1\r\n",
    "1\r\n", "111000\r\n" };

// Writes as many files as the list holds, numbered from one; a shorter list leaves the later files
// as the fixture made them.
void writeSettings(ProgramFixture& fixture, const Settings& settings)
{
    for (int number = 1; number <= settings.size(); ++number)
        fixture.writeSetting(number, settings[number - 1]);
}

// Always reads all eight files, whatever state they are in.
Settings readSettings(const ProgramFixture& fixture)
{
    Settings settings;
    for (int number = 1; number <= 8; ++number)
        settings << fixture.readSetting(number);
    return settings;
}

// "1" for each visible panel, "0" for each hidden one, panels 1 to 7 from the left.
QString visiblePanels(Quillet& window)
{
    QString flags;
    for (int index = 1; index <= 7; ++index)
        flags += window.StatusBar1().panel(index).isVisible() ? u'1' : u'0';
    return flags;
}

QString appFilesPath(const ProgramFixture& fixture)
{
    return QDir(fixture.folder()).filePath(QStringLiteral("AppFiles"));
}

// Every name in the settings folder, hidden ones included, so a stray temporary file shows.
QStringList namesInAppFiles(const ProgramFixture& fixture)
{
    return QDir(appFilesPath(fixture))
        .entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// AppFile1.DLL to AppFile8.DLL in sorted order, for comparing with namesInAppFiles, which also
// sorts by name.
QStringList settingsFileNames()
{
    QStringList names;
    for (int number = 1; number <= 8; ++number)
        names << QStringLiteral("AppFile%1.DLL").arg(number);
    return names;
}

// Breaks one settings file, or the folder itself when file is 0. write replaces the bytes, and
// remove deletes the file, or the whole folder for 0. make folder puts an empty folder where the
// file was, and make file puts a plain file holding content where the folder was. Any other word
// fails the test at once.
void damage(ProgramFixture& fixture, int file, const QString& how, const QByteArray& content)
{
    const QString path = file == 0 ? appFilesPath(fixture) : fixture.settingsPath(file);
    if (how == u"write") {
        fixture.writeSetting(file, content);
    } else if (how == u"remove") {
        QVERIFY(file == 0 ? QDir(path).removeRecursively() : QFile::remove(path));
    } else if (how == u"make folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (how == u"make file") {
        QVERIFY(QDir(path).removeRecursively());
        QFile plain(path);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(content);
    } else {
        QFAIL(qPrintable(how));
    }
}

} // namespace

class SettingsStartupTest : public QObject
{
    Q_OBJECT
private slots:
    void settingsApplyAtStartUp();
    void settingsWrittenAtExitReproduceTheFiles_data();
    void settingsWrittenAtExitReproduceTheFiles();
    void fontSize_data();
    void fontSize();
    void flagSettings_data();
    void flagSettings();
    void panelString_data();
    void panelString();
    void exitWritesTheLiveControls();
    void fontSizeIsRoundedHalfToEvenAtExit_data();
    void fontSizeIsRoundedHalfToEvenAtExit();
    void startUpFailures_data();
    void startUpFailures();
    void missingFileFailsAfterTheEarlierSettingsApplied();
    void failedStartShowsNoWindow();
    void unwritableSettingsAreReportedOnceAndTheProgramEnds_data();
    void unwritableSettingsAreReportedOnceAndTheProgramEnds();
    void readOnlySettingsFolderKeepsTheOldSettings();
    void fullDiskLeavesEverySettingsFileWhole();
    void settingsFolderOfAnotherUserIsNotRead_data();
    void settingsFolderOfAnotherUserIsNotRead();
    void settingsFileOfAnotherUserIsNotRead();
    void settingsFileIsNeverWrittenThroughALink();
};

void SettingsStartupTest::settingsApplyAtStartUp()
{
    ProgramFixture fixture;
    writeSettings(fixture, ExampleSettings);
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // With valid files, start shows no message at all.
    QCOMPARE(fixture.services.messages.size(), 0);

    const QFont font = window.Text1().font();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pointSize(), 12);
    QVERIFY(font.bold());
    QVERIFY(!font.italic());
    QVERIFY(!font.strikeOut());
    QVERIFY(font.underline());
    QCOMPARE(window.fonts().F_Name, QStringLiteral("Courier New"));
    QCOMPARE(window.fonts().F_Size, 12);
    QCOMPARE(window.fonts().F_Style, QStringLiteral("Bold"));
    QVERIFY(!window.fonts().F_Strickthrough);
    QVERIFY(window.fonts().F_Underline);

    QVERIFY(window.StatusBar1().isVisible());
    QVERIFY(window.menus().Status_Bar->isChecked());
    // HeightReserve is 1180 with the bar shown and 880 with it hidden, as flagSettings checks.
    QCOMPARE(window.state().HeightReserve, 1180);
    // Panel 1 is always shown; the six characters 111000 decide panels 2 to 7.
    QCOMPARE(visiblePanels(window), QStringLiteral("1111000"));

    QVERIFY(!window.menus().Word_Wrap->isChecked());
    QVERIFY(window.CD1().cancelError);
    // A fresh start has no document: the default title and a clear Dirty flag.
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - New Text Document"));
    QVERIFY(!window.state().Dirty);
}

// Each row must come back byte for byte after a start and an immediate exit. This covers a face
// the system lacks, a name beyond ASCII, the extreme sizes and names that need quotes.
void SettingsStartupTest::settingsWrittenAtExitReproduceTheFiles_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::newRow("bold underlined Courier New, clock and count hidden") << ExampleSettings;
    QTest::newRow("the installation's settings") << Settings { "Courier New\r\n", "12\r\n", "0\r\n",
        "0\r\n", "0\r\n", "0\r\n", "1\r\n", "111111\r\n" };
    QTest::newRow("italic struck-through face the system lacks, bar and panels hidden")
        << Settings { "No Such Face Sans\r\n", "36\r\n", "0\r\n", "1\r\n", "1\r\n", "0\r\n",
               "0\r\n", "000000\r\n" };
    QTest::newRow("bold italic at the smallest size, every other panel hidden")
        << Settings { "DejaVu Serif\r\n", "8\r\n", "1\r\n", "1\r\n", "0\r\n", "0\r\n", "1\r\n",
               "010101\r\n" };
    QTest::newRow("face name beyond ASCII") << Settings { "Ünïcødé Sans\r\n", "20\r\n", "0\r\n",
        "0\r\n", "0\r\n", "0\r\n", "1\r\n", "111111\r\n" };
    QTest::newRow("largest size with every effect") << Settings { "Lucida Sans Typewriter\r\n",
        "999\r\n", "1\r\n", "1\r\n", "1\r\n", "1\r\n", "1\r\n", "101010\r\n" };
    // Quotes around a face that ends in a blank, or that looks like a number, must survive the
    // round trip.
    QTest::newRow("face with a trailing blank keeps its quotes")
        << Settings { "\"Franklin Gothic \"\r\n", "12\r\n", "0\r\n", "0\r\n", "0\r\n", "0\r\n",
               "1\r\n", "111111\r\n" };
    QTest::newRow("face named like a number keeps its quotes") << Settings { "\"007\"\r\n",
        "12\r\n", "0\r\n", "0\r\n", "0\r\n", "0\r\n", "1\r\n", "111111\r\n" };
}

void SettingsStartupTest::settingsWrittenAtExitReproduceTheFiles()
{
    QFETCH(Settings, settings);
    ProgramFixture fixture;
    writeSettings(fixture, settings);
    QVERIFY(fixture.start());
    QCOMPARE(fixture.services.messages.size(), 0);

    // Exit must end with code 0 and show nothing; the files must equal what was read, and no other
    // file may be left in the folder.
    trigger(fixture.window().menus().Exit1);
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(readSettings(fixture), settings);
    QCOMPARE(namesInAppFiles(fixture), settingsFileNames());
}

// Sizes from 8 to 999 are accepted; anything outside, unreadable, negative or empty falls back to
// 20. Leading blanks and quotes are skipped, and reading stops at a comma or a word. The lower end
// is checked on the number as written and the upper end after rounding half to even. So 7.9 gives
// 20 although it would round to 8, 8.5 gives 8, 999.4 gives 999, and 999.5 rounds to 1000 and
// gives 20.
void SettingsStartupTest::fontSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("whole number") << QByteArray("12\r\n") << 12;
    QTest::newRow("below the range") << QByteArray("7\r\n") << 20;
    QTest::newRow("above the range") << QByteArray("1000\r\n") << 20;
    QTest::newRow("letters only") << QByteArray("large\r\n") << 20;
    QTest::newRow("empty line") << QByteArray("\r\n") << 20;
    QTest::newRow("twelve and a half rounds to even") << QByteArray("12.5\r\n") << 12;
    QTest::newRow("nine and a half rounds to even") << QByteArray("9.5\r\n") << 10;
    QTest::newRow("leading space") << QByteArray(" 14\r\n") << 14;
    QTest::newRow("leading tab") << QByteArray("\t14\r\n") << 14;
    QTest::newRow("lowest size") << QByteArray("8\r\n") << 8;
    QTest::newRow("just under the lowest size is refused before rounding")
        << QByteArray("7.9\r\n") << 20;
    QTest::newRow("lowest half rounds down into the range") << QByteArray("8.5\r\n") << 8;
    QTest::newRow("highest size") << QByteArray("999\r\n") << 999;
    QTest::newRow("just over the highest size rounds into the range")
        << QByteArray("999.4\r\n") << 999;
    QTest::newRow("half over the highest size rounds out of the range")
        << QByteArray("999.5\r\n") << 20;
    QTest::newRow("negative") << QByteArray("-12\r\n") << 20;
    QTest::newRow("quoted") << QByteArray("\"16\"\r\n") << 16;
    QTest::newRow("followed by a comma and more") << QByteArray("16,9\r\n") << 16;
    QTest::newRow("followed by a word") << QByteArray("16 points\r\n") << 16;
    QTest::newRow("no line break") << QByteArray("18") << 18;
    QTest::newRow("line feed only") << QByteArray("18\n") << 18;
}

void SettingsStartupTest::fontSize()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    ProgramFixture fixture;
    fixture.writeSetting(2, file);
    QVERIFY(fixture.start());
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(fixture.window().fonts().F_Size, size);
    QCOMPARE(fixture.window().Text1().font().pointSize(), size);

    trigger(fixture.window().menus().Exit1);
    // Exit writes the size in use, so a fallback or rounded size replaces what the file held.
    QCOMPARE(fixture.readSetting(2), QByteArray::number(size) + "\r\n");
}

// Only a value that reads as the number 1 turns a flag on; leading zeros, a decimal point, blanks,
// quotes and a trailing comma part are allowed. 0, 2, -1 and an empty line count as off. A word in
// a flag file stops the start instead, as startUpFailures checks.
void SettingsStartupTest::flagSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("on");
    QTest::newRow("one") << QByteArray("1\r\n") << true;
    QTest::newRow("one with a leading zero") << QByteArray("01\r\n") << true;
    QTest::newRow("one with a decimal point") << QByteArray("1.0\r\n") << true;
    QTest::newRow("one after blanks") << QByteArray(" \t1\r\n") << true;
    QTest::newRow("quoted one") << QByteArray("\"1\"\r\n") << true;
    QTest::newRow("one followed by a comma and more") << QByteArray("1,0\r\n") << true;
    QTest::newRow("one without a line break") << QByteArray("1") << true;
    QTest::newRow("zero") << QByteArray("0\r\n") << false;
    QTest::newRow("two") << QByteArray("2\r\n") << false;
    QTest::newRow("minus one") << QByteArray("-1\r\n") << false;
    QTest::newRow("empty line") << QByteArray("\r\n") << false;
    QTest::newRow("zero followed by a comma and one") << QByteArray("0,1\r\n") << false;
}

// The same value in the bold, italic, strikethrough, underline and status bar files.
void SettingsStartupTest::flagSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, on);
    ProgramFixture fixture;
    for (int number = 3; number <= 7; ++number)
        fixture.writeSetting(number, file);
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QCOMPARE(fixture.services.messages.size(), 0);

    const QFont font = window.Text1().font();
    QCOMPARE(font.bold(), on);
    QCOMPARE(font.italic(), on);
    QCOMPARE(font.strikeOut(), on);
    QCOMPARE(font.underline(), on);
    // With bold and italic both set, F_Style is "Bold Italic"; with neither, it is "Regular".
    QCOMPARE(
        window.fonts().F_Style, on ? QStringLiteral("Bold Italic") : QStringLiteral("Regular"));
    QCOMPARE(window.fonts().F_Strickthrough, on);
    QCOMPARE(window.fonts().F_Underline, on);
    QCOMPARE(window.StatusBar1().isVisible(), on);
    QCOMPARE(window.menus().Status_Bar->isChecked(), on);
    // The status bar flag also changes HeightReserve: 1180 when shown, 880 when hidden.
    QCOMPARE(window.state().HeightReserve, on ? 1180 : 880);
}

// Only a string of exactly six characters changes anything. Each 0 in it hides the matching panel
// among 2 to 7, and any other character shows it; panel 1 is always shown. Characters are counted
// as they are seen, so an emoji or a letter with a combining accent counts as one. Blanks around
// the string, quotes and anything after a comma are dropped first, so "110,000" leaves three
// characters and hides nothing.
void SettingsStartupTest::panelString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("visible"); // panels 1 to 7
    QTest::newRow("clock and count hidden") << QByteArray("111000\r\n") << "1111000";
    QTest::newRow("all shown") << QByteArray("111111\r\n") << "1111111";
    QTest::newRow("all hidden but the caption") << QByteArray("000000\r\n") << "1000000";
    QTest::newRow("five characters change nothing") << QByteArray("10100\r\n") << "1111111";
    QTest::newRow("seven characters change nothing") << QByteArray("1010100\r\n") << "1111111";
    QTest::newRow("third character hides Scroll Lock only")
        << QByteArray("110111\r\n") << "1110111";
    QTest::newRow("characters other than 0 and 1 act like 1")
        << QByteArray("x2 0-A\r\n") << "1111011";
    QTest::newRow("quoted") << QByteArray("\"010101\"\r\n") << "1010101";
    QTest::newRow("leading zeros kept as written") << QByteArray("000111\r\n") << "1000111";
    QTest::newRow("followed by a comma and more") << QByteArray("011111,000000\r\n") << "1011111";
    QTest::newRow("cut short by a comma") << QByteArray("110,000\r\n") << "1111111";
    QTest::newRow("blanks around it") << QByteArray("  111000 \r\n") << "1111000";
    QTest::newRow("empty line") << QByteArray("\r\n") << "1111111";
    QTest::newRow("no line break") << QByteArray("011111") << "1011111";
    // Six UTF-16 units but five characters: an emoji takes two units.
    QTest::newRow("emoji counts as one character")
        << QString::fromUtf8("1\u00e910\U0001F600\r\n").toUtf8() << "1111111";
    QTest::newRow("six characters, one of them an emoji")
        << QString::fromUtf8("\U0001F6000110x\r\n").toUtf8() << "1101101";
    QTest::newRow("letter with a combining accent counts as one character")
        << QString::fromUtf8("0e\u030110x1\r\n").toUtf8() << "1011011";
}

void SettingsStartupTest::panelString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, visible);
    ProgramFixture fixture;
    fixture.writeSetting(8, file);
    QVERIFY(fixture.start());
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(visiblePanels(fixture.window()), visible);
}

void SettingsStartupTest::exitWritesTheLiveControls()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QFont font = window.Text1().font();
    font.setFamily(QStringLiteral("No Such Face Mono"));
    // 10.5 points is written as 10, rounding half to even.
    font.setPointSizeF(10.5);
    font.setItalic(true);
    font.setStrikeOut(true);
    window.Text1().setFont(font);
    // Turns the status bar off, so file 7 is written as 0.
    trigger(window.menus().Status_Bar);
    // Panel 3 matches the second character of the panel string, which becomes 0.
    window.StatusBar1().panel(3).setVisible(false);
    // The font variables are the dialog's; what is written is what the text area shows.
    window.fonts().F_Name = QStringLiteral("Ignored");
    window.fonts().F_Size = 99;
    window.fonts().F_Underline = true;

    trigger(window.menus().Exit1);
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(readSettings(fixture),
        (Settings { "No Such Face Mono\r\n", "10\r\n", "0\r\n", "1\r\n", "1\r\n", "0\r\n", "0\r\n",
            "101111\r\n" }));

    // The recorded exit code is cleared so that the second start in the same fixture is checked on
    // its own.
    fixture.services.endedWith.reset();
    QVERIFY(fixture.start());
    Quillet& again = fixture.window();
    QCOMPARE(again.Text1().font().family(), QStringLiteral("No Such Face Mono"));
    QCOMPARE(again.fonts().F_Name, QStringLiteral("No Such Face Mono"));
    QCOMPARE(again.fonts().F_Size, 10);
    // Only italic was on, so the style name is "Italic".
    QCOMPARE(again.fonts().F_Style, QStringLiteral("Italic"));
    QVERIFY(again.fonts().F_Strickthrough);
    QVERIFY(!again.StatusBar1().isVisible());
    QVERIFY(!again.menus().Status_Bar->isChecked());
    QCOMPARE(again.state().HeightReserve, 880);
    QCOMPARE(visiblePanels(again), QStringLiteral("1101111"));
}

// Sizes set on the live font are written rounded half to even, so 10.5 becomes 10 and 11.5 becomes
// 12; other fractions round to the nearest whole number.
void SettingsStartupTest::fontSizeIsRoundedHalfToEvenAtExit_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("10.5 down to even") << 10.5 << QByteArray("10\r\n");
    QTest::newRow("11.5 up to even") << 11.5 << QByteArray("12\r\n");
    QTest::newRow("below a half") << 12.25 << QByteArray("12\r\n");
    QTest::newRow("above a half") << 12.75 << QByteArray("13\r\n");
}

void SettingsStartupTest::fontSizeIsRoundedHalfToEvenAtExit()
{
    QFETCH(double, points);
    QFETCH(QByteArray, written);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    QFont font = fixture.window().Text1().font();
    font.setPointSizeF(points);
    fixture.window().Text1().setFont(font);
    trigger(fixture.window().menus().Exit1);
    QCOMPARE(fixture.readSetting(2), written);
}

// Each row breaks one thing and names the single message expected. A missing AppFiles, or a file
// in its place, gives the Reinstall box with its whole text. A word in a flag file, an empty face
// or panel file, a missing file or a file replaced by a folder gives an Error box whose text only
// has to contain the given part. A number followed by a word is refused in a flag file, although
// the size file accepts one.
void SettingsStartupTest::startUpFailures_data()
{
    QTest::addColumn<int>("file"); // 0 for the AppFiles folder itself
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("message"); // the whole text for "Reinstall", a part for "Error"

    // The whole buttons value is compared, so the icon flag must match as well as Ok.
    const int reinstall = MessageButtons::Ok | MessageButtons::Information;
    const int error = MessageButtons::Ok | MessageButtons::Critical;
    const QString reinstallText
        = QStringLiteral("Application Files not found, Please reinstall product.");
    QTest::newRow("no settings folder")
        << 0 << "remove" << QByteArray() << "Reinstall" << reinstall << reinstallText;
    QTest::newRow("settings folder is a file")
        << 0 << "make file" << QByteArray("1\r\n") << "Reinstall" << reinstall << reinstallText;
    QTest::newRow("bold setting is a word")
        << 3 << "write" << QByteArray("yes\r\n") << "Error" << error << "Type mismatch";
    QTest::newRow("status bar setting is a quoted word")
        << 7 << "write" << QByteArray("\"on\"\r\n") << "Error" << error << "Type mismatch";
    QTest::newRow("underline setting is a number followed by a word")
        << 6 << "write" << QByteArray("1 please\r\n") << "Error" << error << "Type mismatch";
    QTest::newRow("empty face file")
        << 1 << "write" << QByteArray() << "Error" << error << "Input past end of file";
    QTest::newRow("empty panel file")
        << 8 << "write" << QByteArray() << "Error" << error << "Input past end of file";
    QTest::newRow("face file missing")
        << 1 << "remove" << QByteArray() << "Error" << error << "AppFile1.DLL does not exist";
    QTest::newRow("panel file missing")
        << 8 << "remove" << QByteArray() << "Error" << error << "AppFile8.DLL does not exist";
    QTest::newRow("size file is a folder")
        << 2 << "make folder" << QByteArray() << "Error" << error << "AppFile2.DLL is a folder";
}

void SettingsStartupTest::startUpFailures()
{
    QFETCH(int, file);
    QFETCH(QString, how);
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(int, buttons);
    QFETCH(QString, message);
    ProgramFixture fixture;
    damage(fixture, file, how, content);
    const Settings before = readSettings(fixture);

    QVERIFY(!fixture.load());
    QCOMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message shown = fixture.services.messages.first();
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.buttons, buttons);
    // The Reinstall text is fixed and compared whole; Error texts carry more than the given part,
    // so only containment is checked.
    if (title == u"Reinstall")
        QCOMPARE(shown.text, message);
    else
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
    QVERIFY(!fixture.window().isVisible());
    // A failed start writes nothing.
    QCOMPARE(readSettings(fixture), before);
}

void SettingsStartupTest::missingFileFailsAfterTheEarlierSettingsApplied()
{
    ProgramFixture fixture;
    writeSettings(fixture,
        { "DejaVu Serif\r\n", "14\r\n", "1\r\n", "1\r\n", "1\r\n", "1\r\n", "1\r\n",
            "000000\r\n" });
    // The files are applied in order. Face, size, bold and italic have reached the window when the
    // missing fifth file stops the start, and the message names that file's full path.
    QVERIFY(QFile::remove(fixture.settingsPath(5)));

    QVERIFY(!fixture.load());
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().title, QStringLiteral("Error"));
    QVERIFY2(fixture.services.messages.first().text.contains(fixture.settingsPath(5)),
        qPrintable(fixture.services.messages.first().text));
    const QFont font = fixture.window().Text1().font();
    QCOMPARE(font.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(font.pointSize(), 14);
    QVERIFY(font.bold());
    QVERIFY(font.italic());
    QCOMPARE(fixture.window().fonts().F_Style, QStringLiteral("Bold Italic"));
    // The steps after the failing one never ran.
    QVERIFY(!font.strikeOut());
    QVERIFY(!font.underline());
    QVERIFY(!fixture.window().menus().Status_Bar->isChecked());
}

void SettingsStartupTest::failedStartShowsNoWindow()
{
    ProgramFixture fixture;
    // A word in the italic file makes the start fail.
    fixture.writeSetting(4, "italic\r\n");
    QVERIFY(!fixture.start());
    // Lets any queued show run before checking that no top-level widget became visible.
    QCoreApplication::processEvents();
    QVERIFY(!fixture.window().isVisible());
    for (const QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
}

// The damage is done after a successful start, so only the writing at exit meets it. nextStart is
// the title the following start shows, because the damage is still there.
void SettingsStartupTest::unwritableSettingsAreReportedOnceAndTheProgramEnds_data()
{
    QTest::addColumn<int>("file"); // 0 for the AppFiles folder itself
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("nextStart"); // title of the next start's message

    QTest::newRow("one settings file replaced by a folder") << 4 << "make folder"
                                                            << "AppFile4.DLL is a folder"
                                                            << "Error";
    QTest::newRow("settings folder replaced by a file") << 0 << "make file"
                                                        << "AppFiles does not exist"
                                                        << "Reinstall";
    QTest::newRow("settings folder removed") << 0 << "remove"
                                             << "AppFiles does not exist"
                                             << "Reinstall";
}

void SettingsStartupTest::unwritableSettingsAreReportedOnceAndTheProgramEnds()
{
    QFETCH(int, file);
    QFETCH(QString, how);
    QFETCH(QString, cause);
    QFETCH(QString, nextStart);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    trigger(fixture.window().menus().Status_Bar); // the bar goes off, so AppFile7 changes
    damage(fixture, file, how, QByteArray("not the settings\r\n"));

    trigger(fixture.window().menus().Exit1);
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message shown = fixture.services.messages.first();
    QCOMPARE(shown.title, QStringLiteral("Error"));
    // Only the low three bits of buttons are compared with Ok, so other flags may be set.
    QCOMPARE(shown.buttons & 7, int(MessageButtons::Ok));
    QVERIFY2(shown.text.contains(cause), qPrintable(shown.text));
    if (file != 0) {
        // The other files were written all the same, and nothing was left half done.
        QCOMPARE(fixture.readSetting(7), QByteArray("0\r\n"));
        QCOMPARE(fixture.readSetting(1), QByteArray("Courier New\r\n"));
        QVERIFY(QFileInfo(fixture.settingsPath(file)).isDir());
        QCOMPARE(namesInAppFiles(fixture), settingsFileNames());
    }

    fixture.services.messages.clear();
    // The damage remains, so the next start fails with the message that matches it.
    QVERIFY(!fixture.start());
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().title, nextStart);
}

void SettingsStartupTest::readOnlySettingsFolderKeepsTheOldSettings()
{
    // Root passes over file permissions, so the refusal only shows when acting as another user,
    // and switching to one needs root.
    if (::geteuid() != 0)
        QSKIP("Needs root to act as another user; an ordinary user is covered by the folder cases");
    ProgramFixture fixture;
    const QByteArray top = QFile::encodeName(fixture.folder());
    const QByteArray appFiles = QFile::encodeName(appFilesPath(fixture));
    // Lets the ordinary user reach the settings folder, which then allows it no change.
    QCOMPARE(::chmod(top.constData(), 0755), 0);
    QCOMPARE(::chmod(appFiles.constData(), 0555), 0);
    // Restores write permission on the folder however the test ends.
    const auto unlock = qScopeGuard([&] { ::chmod(appFiles.constData(), 0755); });
    // Read before start so that the comparison after exit shows the files untouched.
    const Settings before = readSettings(fixture);

    QVERIFY(fixture.start());
    trigger(fixture.window().menus().Status_Bar);
    {
        // The switch to an ordinary user covers only this block, so only the exit call runs under
        // it.
        const OrdinaryUser user;
        if (!user.isOrdinary())
            QSKIP("Cannot switch to an ordinary user, so permissions would not apply");
        fixture.window().Exit1_Click();
    }
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().title, QStringLiteral("Error"));
    QVERIFY2(fixture.services.messages.first().text.contains(QStringLiteral("Permission denied")),
        qPrintable(fixture.services.messages.first().text));
    // No file changed and nothing stayed behind; the next start reads the old settings, so the
    // status bar is still on.
    QCOMPARE(readSettings(fixture), before);
    QCOMPARE(namesInAppFiles(fixture), settingsFileNames());

    fixture.services.messages.clear();
    fixture.services.endedWith.reset();
    QVERIFY(fixture.start());
    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(fixture.window().menus().Status_Bar->isChecked());
}

void SettingsStartupTest::fullDiskLeavesEverySettingsFileWhole()
{
    ProgramFixture fixture;
    const Settings before = readSettings(fixture);
    const QByteArray appFiles = QFile::encodeName(appFilesPath(fixture));
    // A settings folder others may write in is not read at all, so the disk is the user's alone.
    if (::mount("tmpfs", appFiles.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        QSKIP("A full disk is made by mounting a 64 KiB tmpfs, which needs root");
    // MNT_DETACH lets the unmount go through even if something still uses the mount, however the
    // test ends.
    const auto unmount = qScopeGuard([&] { ::umount2(appFiles.constData(), MNT_DETACH); });
    writeSettings(fixture, before);
    {
        QFile filler(appFilesPath(fixture) + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Fills the disk block by block until a write or a flush comes up short.
        while (filler.write(block) == block.size() && filler.flush()) { }
    }

    QVERIFY(fixture.start());
    QFont font = fixture.window().Text1().font();
    // A long face name needs more room than the first file had, which the full disk cannot give.
    font.setFamily(QStringLiteral("A Face Name Long Enough To Need A Block Of Its Own"));
    font.setBold(true);
    fixture.window().Text1().setFont(font);
    trigger(fixture.window().menus().Status_Bar);
    trigger(fixture.window().menus().Exit1);

    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().title, QStringLiteral("Error"));
    QVERIFY2(fixture.services.messages.first().text.contains(QStringLiteral("disk is full")),
        qPrintable(fixture.services.messages.first().text));
    // Every file keeps its old bytes and only the filler was added, so no file was cut short or
    // left behind half written.
    QCOMPARE(readSettings(fixture), before);
    QCOMPARE(namesInAppFiles(fixture), settingsFileNames() << QStringLiteral("filler"));

    fixture.services.messages.clear();
    fixture.services.endedWith.reset();
    // The next start, with the disk still full, reads the unchanged files without any message and
    // keeps the old face.
    QVERIFY(fixture.start());
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(fixture.window().fonts().F_Name, QStringLiteral("Courier New"));
}

namespace {

// Gives the folder and the plain files directly in it to the given user and leaves the group as it
// is. lchown changes a link itself rather than what it leads to, and subfolders are not entered.
void chownTree(const QString& folder, uid_t user)
{
    QCOMPARE(::lchown(QFile::encodeName(folder).constData(), user, static_cast<gid_t>(-1)), 0);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QCOMPARE(::lchown(QFile::encodeName(QDir(folder).filePath(name)).constData(), user,
                     static_cast<gid_t>(-1)),
            0);
}

} // namespace

// The owner and link rows give the folder to nobody, which needs root; the open row only lets
// every user write in the folder.
void SettingsStartupTest::settingsFolderOfAnotherUserIsNotRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the folder beside the program is another user's (root starts a user's build)")
        << "owner"
        << "it belongs to another user (nobody)";
    QTest::newRow("the folder is a link to another user's folder")
        << "link"
        << "it belongs to another user (nobody)";
    QTest::newRow("other users may write in the folder") << "open"
                                                         << "other users may write in it";
}

// The settings are the values the program is installed with, said once at start; nothing of the
// other user's is read in, and nothing is written into their files at exit.
void SettingsStartupTest::settingsFolderOfAnotherUserIsNotRead()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how != u"open" && ::geteuid() != 0)
        QSKIP("Only root can make a folder that belongs to another user");
    ProgramFixture fixture;
    writeSettings(fixture, ExampleSettings); // bold, underlined, three panels hidden
    const QString appFiles = appFilesPath(fixture);
    const QString configHome = QDir(fixture.folder()).filePath(QStringLiteral("config"));
    // XDG_CONFIG_HOME points into the test folder so the last check can see that no settings
    // folder was made there; the old value is put back afterwards.
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfigHome); });
    // The message names the AppFiles path as the program sees it, even when that path is a link.
    QString shownFolder = appFiles;
    if (how == u"owner") {
        chownTree(appFiles, nobodyUser());
    } else if (how == u"link") {
        const QString elsewhere = QDir(fixture.folder()).filePath(QStringLiteral("elsewhere"));
        // The real folder moves away and a link with the old name points to it, so ownership is
        // judged on what the link leads to.
        QVERIFY(QDir().rename(appFiles, elsewhere));
        chownTree(elsewhere, nobodyUser());
        QVERIFY(QFile::link(elsewhere, appFiles));
    } else {
        QCOMPARE(::chmod(QFile::encodeName(appFiles).constData(), 0777), 0);
    }
    const Settings before = readSettings(fixture);

    QVERIFY(fixture.start());
    // Exactly one Settings message appears, and the window uses defaults: the bold, underline and
    // hidden panels in the written files are ignored.
    QCOMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message shown = fixture.services.messages.first();
    QCOMPARE(shown.title, QStringLiteral("Settings"));
    QCOMPARE(shown.text,
        QStringLiteral("The settings in %1 were not read, because %2. The editor starts with its "
                       "default settings and will not save them there.")
            .arg(shownFolder, reason));
    const QFont font = fixture.window().Text1().font();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pointSize(), 12);
    QVERIFY(!font.bold());
    QVERIFY(!font.underline());
    QCOMPARE(visiblePanels(fixture.window()), QStringLiteral("1111111"));

    fixture.services.messages.clear();
    trigger(fixture.window().menus().Status_Bar);
    trigger(fixture.window().menus().Exit1);
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 0);
    // Even with the status bar changed, exit writes nothing into the other user's folder and
    // creates no settings folder under the configuration home.
    QCOMPARE(readSettings(fixture), before);
    QVERIFY(!QFileInfo::exists(configHome + QStringLiteral("/orv-quillet/AppFiles")));
}

// In the user's own folder, a file that another user owns is refused as unreadable is: named, and
// the program does not start.
void SettingsStartupTest::settingsFileOfAnotherUserIsNotRead()
{
    if (::geteuid() != 0)
        QSKIP("Only root can make a file that belongs to another user");
    ProgramFixture fixture;
    // Only file 1 changes owner and the folder stays the user's, so this is a file error that
    // stops the start, not the folder message.
    QCOMPARE(::chown(QFile::encodeName(fixture.settingsPath(1)).constData(), nobodyUser(),
                 static_cast<gid_t>(-1)),
        0);
    QVERIFY(!fixture.start());
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().title, QStringLiteral("Error"));
    QCOMPARE(fixture.services.messages.first().text,
        fixture.settingsPath(1)
            + QStringLiteral(" was not read, because it belongs to another user (nobody)."));
}

// A settings file that is a link is read where it leads (it is the user's own), but never written
// through: the file it leads to keeps its text, and the user is told at exit.
void SettingsStartupTest::settingsFileIsNeverWrittenThroughALink()
{
    ProgramFixture fixture;
    const QString target = QDir(fixture.folder()).filePath(QStringLiteral("kept-size"));
    // The size file becomes a regular file elsewhere holding 14, and a link with the old name
    // points to it.
    QFile::rename(fixture.settingsPath(2), target);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("14\r\n");
    }
    QVERIFY(QFile::link(target, fixture.settingsPath(2)));
    QVERIFY(fixture.start());
    // At start the size is read through the link.
    QCOMPARE(fixture.window().Text1().font().pointSize(), 14);
    QFont font = fixture.window().Text1().font();
    // A size other than the stored 14, so exit has something to write.
    font.setPointSize(30);
    fixture.window().Text1().setFont(font);

    trigger(fixture.window().menus().Exit1);
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("The settings could not be saved. %1 is a symbolic link, so nothing was "
                       "written through it.")
            .arg(fixture.settingsPath(2)));
    // The link is still a link and its target still holds 14: exit wrote nothing through it, yet
    // it still ended with code 0.
    QVERIFY(QFileInfo(fixture.settingsPath(2)).isSymLink());
    QCOMPARE(fixture.readFile(target), QByteArray("14\r\n"));
}

QTEST_MAIN(SettingsStartupTest)
#include "tst_settingsstartup.moc"
