/*
 * Exercises the search logic without any window. StringDocument keeps text and a selection in
 * memory, and runStep drives one runFindStep call, then condenses the messages it raised and the
 * selection it left into a short string, so each searchSteps row can list a whole sequence of
 * steps. FakeServices records the messages and hands out queued answers, so a test decides how
 * each question is answered and checks afterwards that every answer was used. Separate tests cover
 * lower-casing with findFrom, the single-span plan of planReplaceAll, and how locateLine reads a
 * typed line number.
 */
#include "support/fakeservices.h"

#include "search/findstep.h"
#include "search/linescan.h"
#include "search/replaceall.h"
#include "search/searchdocument.h"
#include "search/searchtext.h"

#include <QTest>

using namespace quillet;

namespace {

// A document held in a string, selecting as the text box does.
class StringDocument : public SearchDocument
{
public:
    // Starts with the caret at 0 and nothing selected.
    explicit StringDocument(QString text)
        : m_text(std::move(text))
    { }
    qsizetype length() const override { return m_text.size(); }
    QString text() const override { return m_text; }
    PieceText content() const override { return PieceText(m_text); }
    qsizetype selStart() const override { return m_start; }
    // Not an override; runStep reads it to report how much a step selected.
    qsizetype selLength() const { return m_length; }
    QString selText() const override { return m_text.mid(m_start, m_length); }
    // Clamps the start into 0..length and the length to what remains after it, so select(2, 99) on
    // "abcd" selects "cd" and select(-5, 1) selects "a".
    void select(qsizetype start, qsizetype length) override
    {
        m_start = std::clamp<qsizetype>(start, 0, m_text.size());
        m_length = std::clamp<qsizetype>(length, 0, m_text.size() - m_start);
    }
    // Replaces the selection and leaves the caret just after the inserted text with nothing
    // selected: "abcd" with "bc" selected and replaced by "X" becomes "aXd" with the caret at 2.
    void setSelText(const QString& text) override
    {
        m_text.replace(m_start, m_length, text);
        m_start += text.size();
        m_length = 0;
    }

private:
    QString m_text;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
};

// What one search step showed and where it left the selection: "ask@0+2" is the question
// followed by characters 1 and 2 selected.
QString runStep(FindState& state, StringDocument& document, const QString& searchText,
    CaseMatching matching, FakeServices& services)
{
    // Counts the messages already shown, so only the ones this step raises are reported.
    const qsizetype shown = services.messages.size();
    runFindStep(state, document, searchText, matching, services);
    QStringList messages;
    for (qsizetype i = shown; i < services.messages.size(); ++i) {
        const QString& text = services.messages[i].text;
        // Each new message is reduced by its opening words: the question after a pass with hits
        // becomes "ask", a failure "none" and anything else, such as the size refusal, "long".
        messages << (text.startsWith(QStringLiteral("Search Completed")) ? QStringLiteral("ask")
                : text.startsWith(QStringLiteral("Cannot Find"))         ? QStringLiteral("none")
                                                                         : QStringLiteral("long"));
    }
    // Two messages from one step join with a comma, as in "ask,none@0+0".
    return messages.join(QLatin1Char(','))
        + QStringLiteral("@%1+%2").arg(document.selStart()).arg(document.selLength());
}

} // namespace

class SearchLogicTest : public QObject
{
    Q_OBJECT
private slots:
    void lowerCasingKeepsEveryPosition();
    void searchSteps_data();
    void searchSteps();
    void messagesOfTheSearchStep();
    void newPassOnAnEditedTextCanOnlySayCannotFind();
    void emptySearchTextNeitherFailsNorLoops();
    void replaceAllPlans_data();
    void replaceAllPlans();
    void lineStarts_data();
    void lineStarts();
};

// Lower-casing unit by unit keeps the copy's length equal to the original's, so positions found in
// the copy apply unchanged to the text.
void SearchLogicTest::lowerCasingKeepsEveryPosition()
{
    // U+0130 lower-cases to two units as a whole string; unit by unit it stays one.
    const QString text = QStringLiteral("\u0130ABC \U0001F600 \u00C9x");
    const QString lower = lowerCaseEachUnit(text);
    QCOMPARE(lower.size(), text.size());
    QCOMPARE(lower.mid(1, 3), QStringLiteral("abc"));
    QCOMPARE(findFrom(text, QStringLiteral("\u00E9X"), 1, CaseMatching::IgnoreCase),
        qint32(text.size() - 1));
    // Matching case, the lower-case "abc" does not match "ABC", giving 0.
    QCOMPARE(findFrom(text, QStringLiteral("abc"), 1, CaseMatching::MatchCase), 0);
}

// Each row lists the expected outcome of successive steps on one FindState; answers are queued in
// order for the questions those steps raise.
void SearchLogicTest::searchSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<MessageResult>>("answers");
    QTest::addColumn<QStringList>("steps");

    const QList<MessageResult> none;
    // After hits at 0 and 2 the third step finds nothing more and asks; the queued Yes starts a
    // pass from the top that finds 0 again, and the overlapping match at 1 is never reported.
    QTest::newRow("aa in aaaa never overlaps; Yes starts again from the top")
        << QStringLiteral("aaaa") << QStringLiteral("aa") << false << QList { MessageResult::Yes }
        << QStringList { "@0+2", "@2+2", "ask@0+2", "@2+2" };
    // Answering No leaves the selection on the last hit, so each later step reaches the end again
    // and asks again, using the second No.
    QTest::newRow("No to the question changes nothing and the next step asks again")
        << QStringLiteral("xyabc") << QStringLiteral("abc") << false
        << QList { MessageResult::No, MessageResult::No }
        << QStringList { "@2+3", "ask@2+3", "ask@2+3" };
    QTest::newRow("ignoring case finds ABC") << QStringLiteral("-ABC") << QStringLiteral("abc")
                                             << false << none << QStringList { "@1+3" };
    // With no hit since the restart, reaching the end reports Cannot Find instead of asking, and a
    // second step does the same.
    QTest::newRow("matching case does not")
        << QStringLiteral("-ABC") << QStringLiteral("abc") << true << none
        << QStringList { "none@0+0", "none@0+0" };
    QTest::newRow("empty document")
        << QString() << QStringLiteral("a") << false << none << QStringList { "none@0+0" };
    // Positions count CR and LF as two units: the first b is at 3 and the second at 6.
    QTest::newRow("line breaks count two") << QStringLiteral("a\r\nb\r\nb") << QStringLiteral("B")
                                           << false << none << QStringList { "@3+1", "@6+1" };
    // 65,534 dashes and an x make 65,535 units, the largest text that is searched; one more unit
    // and the step only reports "long" and leaves the selection where it was.
    QTest::newRow("65,535 characters are searched")
        << QString(65534, QLatin1Char('-')) + QLatin1Char('x') << QStringLiteral("x") << false
        << none << QStringList { "@65534+1" };
    QTest::newRow("65,536 are refused")
        << QString(65535, QLatin1Char('-')) + QLatin1Char('x') << QStringLiteral("x") << false
        << none << QStringList { "long@0+0" };
}

// Runs as many steps as the row lists, all on the same state and document, so each step starts
// from the selection the previous one left.
void SearchLogicTest::searchSteps()
{
    QFETCH(QString, text);
    QFETCH(QString, searchText);
    QFETCH(bool, matchCase);
    QFETCH(QList<MessageResult>, answers);
    QFETCH(QStringList, steps);

    FakeServices services;
    for (MessageResult answer : answers)
        services.messageAnswers.enqueue(answer);
    StringDocument document(text);
    FindState state;
    state.restart();
    QStringList taken;
    for (qsizetype i = 0; i < steps.size(); ++i)
        taken << runStep(state, document, searchText,
            matchCase ? CaseMatching::MatchCase : CaseMatching::IgnoreCase, services);
    QCOMPARE(taken, steps);
    // Every queued answer must have been asked for: a row that queues more answers than the steps
    // ask for fails here.
    QVERIFY(services.messageAnswers.isEmpty());
}

// Checks the exact wording, buttons and title of the three messages a step can raise: the question
// after a pass with hits, the failure after a pass without, and the refusal for an over-long text.
void SearchLogicTest::messagesOfTheSearchStep()
{
    FakeServices services;
    StringDocument document(QStringLiteral("Abc"));
    FindState state;
    state.restart();
    runFindStep(state, document, QStringLiteral("aBc"), CaseMatching::IgnoreCase, services);
    // The second step runs past the only hit, so it raises the question; no answer is queued for
    // it.
    runFindStep(state, document, QStringLiteral("aBc"), CaseMatching::IgnoreCase, services);
    state.restart();
    runFindStep(state, document, QStringLiteral("aBc"), CaseMatching::MatchCase, services);
    // 65,536 units, one more than the largest text that is searched.
    StringDocument tooLong(QString(65536, QLatin1Char('a')));
    runFindStep(state, tooLong, QStringLiteral("a"), CaseMatching::MatchCase, services);

    QCOMPARE(services.messages.size(), 3);
    QCOMPARE(services.messages[0].text,
        QStringLiteral("Search Completed, Do You Want to Search Again?"));
    // The button codes are compared as plain numbers.
    QCOMPARE(services.messages[0].buttons, 4 + 48 + 256);
    QCOMPARE(services.messages[0].title, QStringLiteral("Find"));
    // The search text as typed, not its lower-case form.
    QCOMPARE(services.messages[1].text, QStringLiteral("Cannot Find \"aBc\""));
    QCOMPARE(services.messages[1].buttons, 64);
    QCOMPARE(services.messages[1].title, QStringLiteral("Find"));
    QCOMPARE(services.messages[2].text, QStringLiteral("Size is Too Long For Find"));
    QCOMPARE(services.messages[2].buttons, 0);
    QCOMPARE(services.messages[2].title, QStringLiteral("Find"));
}

// New text is assigned between steps while the FindState is kept: the step finds no b, asks, and
// after the queued Yes a fresh pass finds none either, so it ends with Cannot Find and the new
// document's selection at 0+0.
void SearchLogicTest::newPassOnAnEditedTextCanOnlySayCannotFind()
{
    FakeServices services;
    services.messageAnswers.enqueue(MessageResult::Yes);
    StringDocument document(QStringLiteral("abc"));
    FindState state;
    state.restart();
    QCOMPARE(
        runStep(state, document, QStringLiteral("b"), CaseMatching::MatchCase, services), "@1+1");
    document = StringDocument(QStringLiteral("xyz"));
    QCOMPARE(runStep(state, document, QStringLiteral("b"), CaseMatching::MatchCase, services),
        "ask,none@0+0");
    QCOMPARE(state.SearchStart, 1);
    QCOMPARE(state.HitCount, 1);
}

// With HitCount set to 3 and no restart, an empty search text stops after two messages, the second
// being Cannot Find with empty quotes; replace-all with empty search text plans no replacement.
void SearchLogicTest::emptySearchTextNeitherFailsNorLoops()
{
    FakeServices services;
    services.messageAnswers.enqueue(MessageResult::Yes);
    StringDocument document(QStringLiteral("abc"));
    FindState state;
    state.HitCount = 3;
    runFindStep(state, document, QString(), CaseMatching::IgnoreCase, services);
    QCOMPARE(services.messages.size(), 2);
    QCOMPARE(services.messages[1].text, QStringLiteral("Cannot Find \"\""));
    QCOMPARE(planReplaceAll(
                 QStringLiteral("abc"), QString(), QStringLiteral("x"), CaseMatching::MatchCase)
                 .count,
        0);
}

// Each row gives the text the whole replacement should produce and how many matches it replaces;
// matches are taken left to right without overlap, so "aa" in "aaaaa" replaces units 0-1 and 2-3
// and leaves the last a.
void SearchLogicTest::replaceAllPlans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("count");

    // The replacement contains the search text, yet each original a is replaced exactly once: 3
    // matches, "aaaaaa".
    QTest::newRow("a by aa in aaa") << "aaa"
                                    << "a"
                                    << "aa" << false << "aaaaaa" << 3;
    QTest::newRow("abc by x in abcabc") << "abcabc"
                                        << "abc"
                                        << "x" << false << "xx" << 2;
    QTest::newRow("empty replacement removes") << "a-b-c"
                                               << "-"
                                               << "" << true << "abc" << 2;
    QTest::newRow("cat ignoring case") << "Cat cat CAT"
                                       << "cat"
                                       << "dog" << false << "dog dog dog" << 3;
    QTest::newRow("cat matching case") << "Cat cat CAT"
                                       << "cat"
                                       << "dog" << true << "Cat dog CAT" << 1;
    QTest::newRow("matches never overlap") << "aaaaa"
                                           << "aa"
                                           << "b" << true << "bba" << 2;
    QTest::newRow("nothing matches") << "abc"
                                     << "x"
                                     << "y" << false << "abc" << 0;
    // A CR LF pair can itself be searched for and replaced.
    QTest::newRow("line breaks") << "a\r\nb\r\n"
                                 << "\r\n"
                                 << " " << true << "a b " << 2;
}

// The plan holds one span instead of each match: splicing replacedSpan into the text at spanStart
// over spanLength units must give the whole result, and replacedSpan must end with the
// replacement, so the span ends where the last match ended.
void SearchLogicTest::replaceAllPlans()
{
    QFETCH(QString, text);
    QFETCH(QString, searchText);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(QString, result);
    QFETCH(int, count);

    const ReplaceAllPlan plan = planReplaceAll(text, searchText, replacement,
        matchCase ? CaseMatching::MatchCase : CaseMatching::IgnoreCase);
    QCOMPARE(plan.count, count);
    // With no match the span fields are not checked.
    if (count == 0)
        return;
    QCOMPARE(
        text.left(plan.spanStart) + plan.replacedSpan + text.mid(plan.spanStart + plan.spanLength),
        result);
    // lastMatch has the search text's length, even when it matched with different case.
    QCOMPARE(plan.lastMatch.size(), searchText.size());
    QVERIFY(plan.replacedSpan.endsWith(replacement));
}

void SearchLogicTest::lineStarts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("offset");

    const QString threeLines = QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    QTest::newRow("empty document, line 1") << ""
                                            << "1" << int(LineStart::Found) << 0;
    QTest::newRow("empty document, line 2") << ""
                                            << "2" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("a CR LF b, line 2") << "a\r\nb"
                                       << "2" << int(LineStart::Found) << 3;
    QTest::newRow("a CR LF b, line 3") << "a\r\nb"
                                       << "3" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("trailing CR LF, empty last line") << "a\r\n"
                                                     << "2" << int(LineStart::Found) << 3;
    QTest::newRow("lone CR is no line break") << "a\rb"
                                              << "2" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("lone LF is no line break") << "a\nb"
                                              << "2" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("CR CR LF breaks once") << "a\r\r\nb"
                                          << "2" << int(LineStart::Found) << 4;
    QTest::newRow("0") << "a"
                       << "0" << int(LineStart::InvalidNumber) << 0;
    QTest::newRow("00") << "a"
                        << "00" << int(LineStart::InvalidNumber) << 0;
    QTest::newRow("empty box") << "a"
                               << "" << int(LineStart::InvalidNumber) << 0;
    QTest::newRow("no number in front") << "a"
                                        << "x1" << int(LineStart::InvalidNumber) << 0;
    QTest::newRow("007") << threeLines << "007" << int(LineStart::Found) << 18;
    QTest::newRow("pasted text after the number")
        << threeLines << " 7 lines" << int(LineStart::Found) << 18;
    QTest::newRow("pasted 2.5 rounds to even") << threeLines << "2.5" << int(LineStart::Found) << 3;
    // Negative and very large numbers are not invalid but lie beyond the last line.
    QTest::newRow("pasted negative") << threeLines << "-3" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("999999999") << threeLines << "999999999" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("pasted beyond 32 bits")
        << threeLines << "1e12" << int(LineStart::BeyondLastLine) << 0;
    QTest::newRow("pasted negative beyond 32 bits")
        << threeLines << "-1e12" << int(LineStart::BeyondLastLine) << 0;
    QString manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines += QStringLiteral("a\r\n");
    QTest::newRow("lines past position 32,767 are reachable")
        << manyLines << "20001" << int(LineStart::Found) << 60000;
    QTest::newRow("65,536 characters, even line 1")
        << QString(65536, QLatin1Char('a')) << "1" << int(LineStart::TooLong) << 0;
}

void SearchLogicTest::lineStarts()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(int, outcome);
    QFETCH(int, offset);

    const LineStart line = locateLine(text, number);
    QCOMPARE(int(line.outcome), outcome);
    // The offset is only checked when the line was found.
    if (line.outcome == LineStart::Found)
        QCOMPARE(line.offset, offset);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SearchLogicTest)
#include "tst_searchlogic.moc"
