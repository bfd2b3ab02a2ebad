/*
 * Checks the text box's model with no window in view. Stored text keeps CR LF pairs and counts
 * each pair as two characters, while the view shows each pair as one LF. Every edit, whether
 * assigned, replaced or typed, is expected to raise exactly one changed signal. Only a CR followed
 * directly by LF makes a line break; lone CR, lone LF, separators and NUL stay in the text as
 * given. Clipboard and undo keys leave the text alone and only report their standard key command.
 */
#include "platform/textview/textbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

// What the view shows, with its separators as LF.
QString shown(const TextBox& box)
{
    // Tests compare this with toDisplayForm or with a literal in which each CR LF has become one
    // LF, as "onX\r\nYwo" is shown as "onX\nYwo".
    return box.shownText();
}

} // namespace

class TextBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void textCountsALineBreakAsTwo();
    void assigningTheSameTextRaisesNoChange();
    void unusualCharactersSurviveAndShowVisibly_data();
    void unusualCharactersSurviveAndShowVisibly();
    void selectionOffsetsCountLineBreaksAsTwo();
    void selTextReplacesTheSelectionOnce();
    void typingRaisesOneChangePerKey_data();
    void typingRaisesOneChangePerKey();
    void typingOverASelectionIsOneChange();
    void deletingBetweenLoneCarriageReturnAndLineFeedJoinsThem();
    void insertingBesideALoneLineFeedKeepsTextAndViewInStep();
    void clipboardKeysAreLeftToTheProgram_data();
    void clipboardKeysAreLeftToTheProgram();
};

void TextBoxTest::textCountsALineBreakAsTwo()
{
    TextBox box;
    box.setText(QStringLiteral("ab\r\ncd\r\n"));
    // The trailing break opens an empty third line, so 8 characters make 3 lines.
    QCOMPARE(box.length(), 8);
    QCOMPARE(box.lines().lineCount(), 3);
    QCOMPARE(box.text(), QStringLiteral("ab\r\ncd\r\n"));
}

void TextBoxTest::assigningTheSameTextRaisesNoChange()
{
    TextBox box;
    QSignalSpy changes(&box, &TextBox::changed);
    // A new box starts empty, so assigning an empty string is no change and must not signal.
    box.setText(QString());
    QCOMPARE(changes.count(), 0);
    box.setText(QStringLiteral("x"));
    box.setText(QStringLiteral("x"));
    QCOMPARE(changes.count(), 1);
    box.setSelText(QString()); // nothing selected: nothing removed
    QCOMPARE(changes.count(), 1);
}

void TextBoxTest::unusualCharactersSurviveAndShowVisibly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // Only CR directly followed by LF breaks a line, so each of these rows but one stays a single
    // line.
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << 1;
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << 1;
    QTest::newRow("LF CR is not a break") << QStringLiteral("a\n\rb") << 1;
    // The first CR is lone and the CR LF after it is the only break, giving 2 lines.
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << 2;
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << 1;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << 1;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << 1;
    QTest::newRow("NUL") << QString(QStringLiteral("a_b")).replace(u'_', QChar(0)) << 1;
}

void TextBoxTest::unusualCharactersSurviveAndShowVisibly()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    TextBox box;
    box.setText(text);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.length(), text.size());
    QCOMPARE(box.lines().lineCount(), lines);
    // Selecting all but the first and last character checks that offsets map one to one onto the
    // stored text; for "a\n\rb" it gives "\n\r".
    box.select(1, box.length() - 2);
    QCOMPARE(box.selText(), text.mid(1, text.size() - 2));
}

void TextBoxTest::selectionOffsetsCountLineBreaksAsTwo()
{
    TextBox box;
    box.setText(QStringLiteral("one\r\ntwo\r\nthree"));
    // Offsets run o0 n1 e2 CR3 LF4 t5, so 5 with length 3 is "two".
    box.select(5, 3);
    QCOMPARE(box.selStart(), 5);
    QCOMPARE(box.selLength(), 3);
    QCOMPARE(box.selText(), QStringLiteral("two"));
    // From 2 for 5 spans e, CR, LF, t and w, crossing the break as two characters.
    box.select(2, 5);
    QCOMPARE(box.selText(), QStringLiteral("e\r\ntw"));
    box.setSelStart(4); // between CR and LF: the caret goes to the next line
    QCOMPARE(box.selStart(), 5);
    QCOMPARE(box.selLength(), 0);
    // An offset past the end is clamped to the length.
    box.setSelStart(1000);
    QCOMPARE(box.selStart(), box.length());
}

void TextBoxTest::selTextReplacesTheSelectionOnce()
{
    TextBox box;
    box.setText(QStringLiteral("one\r\ntwo"));
    QSignalSpy changes(&box, &TextBox::changed);
    // Offsets 2 to 5 hold e, CR, LF and t; replacing them leaves "on" + "X\r\nY" + "wo", with the
    // caret after the inserted text at 2 + 4 = 6.
    box.select(2, 4);
    box.setSelText(QStringLiteral("X\r\nY"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.text(), QStringLiteral("onX\r\nYwo"));
    QCOMPARE(box.selStart(), 6);
    QCOMPARE(box.selLength(), 0);
    QCOMPARE(shown(box), QStringLiteral("onX\nYwo"));
}

void TextBoxTest::typingRaisesOneChangePerKey_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("after");
    QTest::newRow("letters") << QString() << 0 << QList<int> { Qt::Key_A, Qt::Key_B } << "ab";
    QTest::newRow("enter makes CR LF")
        << QStringLiteral("ab") << 1 << QList<int> { Qt::Key_Return } << "a\r\nb";
    // Caret 3 sits after the CR LF, so one Backspace removes both characters.
    QTest::newRow("backspace removes a whole break")
        << QStringLiteral("a\r\nb") << 3 << QList<int> { Qt::Key_Backspace } << "ab";
    QTest::newRow("delete removes a whole break")
        << QStringLiteral("a\r\nb") << 1 << QList<int> { Qt::Key_Delete } << "ab";
    QTest::newRow("backspace removes a lone CR")
        << QStringLiteral("a\rb") << 2 << QList<int> { Qt::Key_Backspace } << "ab";
    // A lone LF is no break, so caret 2 is just after it and x lands before b.
    QTest::newRow("typing after a lone LF")
        << QStringLiteral("a\nb") << 2 << QList<int> { Qt::Key_X } << "a\nxb";
}

void TextBoxTest::typingRaisesOneChangePerKey()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QList<int>, keys);
    QFETCH(QString, after);
    TextBox box;
    box.setText(before);
    box.setSelStart(caret);
    QSignalSpy changes(&box, &TextBox::changed);
    // Each key is one change, so the spy's count must equal the number of keys.
    for (int key : keys)
        QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(box.text(), after);
    QCOMPARE(changes.count(), keys.size());
    // The view must stay in step with the stored text after every key.
    QCOMPARE(shown(box), TextBox::toDisplayForm(after));
}

void TextBoxTest::typingOverASelectionIsOneChange()
{
    TextBox box;
    box.setText(QStringLiteral("one\r\ntwo"));
    // Selects n, e, CR, LF and t; one Z replaces all five in a single change, leaving "ozwo".
    box.select(1, 5);
    QSignalSpy changes(&box, &TextBox::changed);
    QTest::keyClick(&box, Qt::Key_Z);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.text(), QStringLiteral("ozwo"));
}

void TextBoxTest::deletingBetweenLoneCarriageReturnAndLineFeedJoinsThem()
{
    TextBox box;
    box.setText(QStringLiteral("a\rx\nb"));
    // Caret 3 is after x; removing x brings the lone CR and lone LF together into one CR LF break.
    box.setSelStart(3);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), QStringLiteral("a\r\nb"));
    // QTRY_COMPARE waits up to its timeout, so the line count may catch up after the key event
    // returns.
    QTRY_COMPARE(box.lines().lineCount(), 2);
    // In "a\r\nb" offset 3 is after the new break, so y lands at the start of the second line.
    box.setSelStart(3);
    QTest::keyClick(&box, Qt::Key_Y);
    QCOMPARE(box.text(), QStringLiteral("a\r\nyb"));
}

void TextBoxTest::insertingBesideALoneLineFeedKeepsTextAndViewInStep()
{
    TextBox box;
    box.setText(QStringLiteral("a\nb"));
    box.setSelStart(1);
    box.setSelText(QStringLiteral("\r")); // forms a line break with the LF after it
    QCOMPARE(box.text(), QStringLiteral("a\r\nb"));
    QCOMPARE(box.lines().lineCount(), 2);
    // Offsets 1 and 2 are now the CR LF pair; removing both must drop the break from the view as
    // well.
    box.select(1, 2);
    box.setSelText(QString());
    QCOMPARE(box.text(), QStringLiteral("ab"));
    QCOMPARE(shown(box), QStringLiteral("ab"));
}

// The clipboard and undo keys are the program's commands, whichever of their keys is pressed: the
// box itself changes nothing for them.
void TextBoxTest::clipboardKeysAreLeftToTheProgram_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("command");
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier)
                            << int(QKeySequence::Paste);
    QTest::newRow("shift+insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier)
                                  << int(QKeySequence::Paste);
    QTest::newRow("shift+delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier)
                                  << int(QKeySequence::Cut);
    QTest::newRow("ctrl+insert") << int(Qt::Key_Insert) << int(Qt::ControlModifier)
                                 << int(QKeySequence::Copy);
    QTest::newRow("ctrl+z") << int(Qt::Key_Z) << int(Qt::ControlModifier)
                            << int(QKeySequence::Undo);
}

void TextBoxTest::clipboardKeysAreLeftToTheProgram()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, command);
    TextBox box;
    box.setText(QStringLiteral("abc"));
    box.select(1, 1);
    // Something on the clipboard shows that a paste key still does not take it into the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QSignalSpy changes(&box, &TextBox::changed);
    QSignalSpy keys(&box, &TextBox::editKeyPressed);
    QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(keys.size(), 1);
    // The signal's first argument is the QKeySequence standard key, so Ctrl+V and Shift+Insert
    // both report Paste.
    QCOMPARE(keys.front().front().toInt(), command);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(box.text(), QStringLiteral("abc"));
}

QTEST_MAIN(TextBoxTest)
#include "tst_textbox.moc"
