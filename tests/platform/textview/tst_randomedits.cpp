// Random sequences of what a user does in the text area (keys, the pointer, drags and drops,
// input methods, pastes and the Edit menu) on texts full of lone CRs and LFs, stand-ins, surrogate
// pairs, tabs, CJK, emoji clusters and lines long enough to be shaped in pieces. After every step
// the view shows exactly the text, the character count agrees, the caret is in sight, and where
// the step's result is plain to predict, the text is that result.
//
//   QUILLET_RANDOM_EDITS_SEED=n     runs that seed alone (a failure names its seed)
//   QUILLET_RANDOM_EDITS_FIRST=n    the first of the seeds (default 1, so every run repeats the
//                                   last)
//   QUILLET_RANDOM_EDITS_SEEDS=n    how many seeds (default 4)
//   QUILLET_RANDOM_EDITS_STEPS=n    steps per seed (default 250)
// A longer run by hand with fresh seeds:
//   QUILLET_RANDOM_EDITS_FIRST=$RANDOM QUILLET_RANDOM_EDITS_SEEDS=500
//   build/tests/platform/textview/tst_randomedits
#include "userinput.h"

#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/clipboardform.h"

#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <optional>
#include <tuple>

using namespace quillet;

namespace {

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// A line longer than the view shapes in one go, of words, tabs, CJK and emoji.
QString longLine()
{
    QString line;
    for (int unit = 0; line.size() <= 4200; ++unit) {
        line += QStringLiteral("word\tand more\t");
        // Now and then a character of a fallback face: many would make every layout slow.
        if (unit % 10 == 9)
            line += QStringLiteral("\u4E2D\u6587 \U0001F44B\U0001F3FD ");
    }
    return line;
}

// Characters that trouble a text view: breaks of every kind, stand-ins and what they stand for,
// a surrogate pair, NUL, tabs, CJK, emoji clusters (a skin tone, a flag, a family joined by ZWJ)
// and a line long enough to be shaped in pieces.
const QStringList Pieces = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" "),
    QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\u2028"),
    QStringLiteral("\u2029"), QStringLiteral("\u00B6"), QStringLiteral("\u240D"),
    QStringLiteral("\u240A"), QString(QChar(0)), QStringLiteral("\U0001F600"), QStringLiteral("\t"),
    QStringLiteral("\u00E9"), QStringLiteral("xyz"), QStringLiteral("a\tbc\t"),
    QStringLiteral("\u4E2D\u6587\u5B57"), QStringLiteral("\U0001F44B\U0001F3FD"),
    QStringLiteral("\U0001F1E9\U0001F1EA"),
    QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), longLine() };

// Where the view's grapheme clusters end: the text with its stand-ins in place, so that a lone
// CR joins what follows it as its stand-in does, and CR LF stays one break.
QString clusterForm(const QString& text)
{
    QString form = text;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const char16_t c = form[i].unicode();
        if (c == u'\r' && i + 1 < form.size() && form[i + 1] == u'\n')
            ++i;
        else if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1
            || c == 0xFFFC)
            form[i] = TextBox::toDisplayForm(QStringView(form).mid(i, 1)).front();
    }
    return form;
}

// Where a caret placed at `offset` lands: never between the CR and the LF of a break.
qsizetype settle(const QString& text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    if (offset > 0 && offset < text.size() && text[offset - 1] == u'\r' && text[offset] == u'\n')
        ++offset;
    return offset;
}

class Session
{
public:
    Session(quint32 seed, ProgramFixture& fixture)
        : m_random(seed)
        , m_window(fixture.window())
        , m_box(fixture.window().Text1())
        , m_pointer(fixture.window().Text1())
        , m_services(fixture.services)
    { }

    QString randomText(int pieces)
    {
        QString text;
        for (int i = 0; i < pieces; ++i)
            text += Pieces[m_random.bounded(int(Pieces.size()))];
        return text;
    }

    // The text as Open may hold it: a file's bytes (UTF-8, LF or CR LF breaks) cut into tiny
    // chunks, so that reads and edits cross chunk edges everywhere. Half the time, and only where
    // the file would read back as the same text; otherwise the text itself.
    PieceText asFileText(const QString& text)
    {
        if (m_random.bounded(2) == 0)
            return PieceText(text);
        QString fileText = text;
        if (m_random.bounded(2) == 0)
            fileText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QByteArray bytes = fileText.toUtf8();
        // Bytes that read as UTF-16 without a mark are never held as bytes: Open decodes them.
        if (ByteText::isUtf16(bytes))
            return PieceText(text);
        auto original = std::make_shared<const ByteText>(ByteText::index(std::move(bytes), 2, 64));
        if (original->mid(0, original->length()) != text)
            return PieceText(text);
        return PieceText(original, original->length());
    }

    // A place where a caret can stand: between two grapheme clusters.
    qsizetype randomOffset()
    {
        const QString form = clusterForm(m_box.text());
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, form);
        for (;;) {
            const qsizetype offset = m_random.bounded(int(form.size()) + 1);
            clusters.setPosition(offset);
            if (offset == 0 || offset == form.size() || clusters.isAtBoundary())
                return offset;
        }
    }

    // The user scrolls a place into sight before pointing at it.
    QPoint pointAt(qsizetype offset)
    {
        m_box.ensureVisible(offset);
        return m_pointer.at(offset);
    }

    // One step; returns what it did, for the log of a failure.
    QString step()
    {
        const QString before = m_box.text();
        const qsizetype start = m_box.selStart();
        const qsizetype length = m_box.selLength();
        m_before = { before, m_box.anchor(), m_box.caret() };
        auto replaced = [&](qsizetype at, qsizetype count, const QString& with) {
            return before.left(at) + with + before.mid(at + count);
        };
        m_expected.reset();
        QString did;
        switch (m_random.bounded(16)) {
        case 0: {
            const QString typed = Pieces[m_random.bounded(int(Pieces.size()))];
            // Keys type what they carry; the breaks are typed with Enter below, and long
            // texts come by paste, drop or input method.
            if (typed.size() > 20 || typed.contains(u'\r') || typed.contains(u'\n')
                || typed.contains(QChar(0)) || typed.contains(QChar::LineSeparator)
                || typed.contains(QChar::ParagraphSeparator))
                return step();
            typeKeys(m_box, typed);
            m_expected = replaced(start, length, typed);
            did = QStringLiteral("type %1").arg(escaped(typed));
            break;
        }
        case 1: {
            const bool shift = m_random.bounded(2);
            QTest::keyClick(&m_box, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
            m_expected = replaced(start, length, QStringLiteral("\r\n"));
            did = shift ? QStringLiteral("shift+enter") : QStringLiteral("enter");
            break;
        }
        case 2: {
            const Qt::Key key = m_random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete;
            const bool control = m_random.bounded(3) == 0;
            QTest::keyClick(&m_box, key, control ? Qt::ControlModifier : Qt::NoModifier);
            if (length > 0 && !control)
                m_expected = replaced(start, length, QString());
            did = QStringLiteral("%1%2").arg(
                control ? "ctrl+" : "", key == Qt::Key_Backspace ? "backspace" : "delete");
            break;
        }
        case 3:
        case 4: {
            static const Qt::Key moves[] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                Qt::Key_Home, Qt::Key_End };
            const Qt::Key key = moves[m_random.bounded(6)];
            Qt::KeyboardModifiers modifiers;
            if (m_random.bounded(2))
                modifiers |= Qt::ShiftModifier;
            if (m_random.bounded(3) == 0)
                modifiers |= Qt::ControlModifier;
            QTest::keyClick(&m_box, key, modifiers);
            m_expected = before;
            did = QStringLiteral("move key %1 (%2)").arg(int(key)).arg(int(modifiers));
            break;
        }
        case 5: {
            const qsizetype from = randomOffset();
            const qsizetype to = randomOffset();
            m_pointer.sweep(from, to);
            m_expected = before;
            did = QStringLiteral("sweep %1..%2").arg(from).arg(to);
            break;
        }
        case 6: {
            const qsizetype at = randomOffset();
            m_pointer.doubleClick(pointAt(at));
            m_expected = before;
            did = QStringLiteral("double-click %1").arg(at);
            break;
        }
        case 7:
        case 8: {
            if (length == 0)
                return step();
            const qsizetype target = randomOffset();
            const bool copy = m_random.bounded(3) == 0;
            const QString dragged = before.mid(start, length);
            m_pointer.dragSelection(target, copy ? Qt::ControlModifier : Qt::NoModifier);
            const qsizetype at = settle(before, target);
            if (copy) {
                m_expected = replaced(at, 0, dragged);
            } else if (at >= start && at <= start + length) {
                m_expected = before;
            } else {
                const QString removed = replaced(start, length, QString());
                const qsizetype into = at > start ? at - length : at;
                m_expected = removed.left(into) + dragged + removed.mid(into);
            }
            did = QStringLiteral("%1 [%2,+%3) to %4")
                      .arg(copy ? "copy-drag" : "drag")
                      .arg(start)
                      .arg(length)
                      .arg(target);
            break;
        }
        case 9: {
            if (length == 0)
                return step();
            const bool move = m_random.bounded(2);
            m_pointer.dragSelectionOut(move ? Qt::MoveAction : Qt::CopyAction);
            m_expected = move ? replaced(start, length, QString()) : before;
            did = QStringLiteral("drag out (%1)").arg(move ? "move" : "copy");
            break;
        }
        case 10: {
            QMimeData data;
            const QString dropped = randomText(1 + m_random.bounded(4));
            data.setText(dropped);
            const qsizetype target = randomOffset();
            m_box.ensureVisible(target);
            m_pointer.dropFromOutside(data, target);
            m_expected = replaced(settle(before, target), 0, fromClipboardForm(dropped));
            did = QStringLiteral("drop %1 at %2").arg(escaped(dropped)).arg(target);
            break;
        }
        case 11: {
            // Another program's clipboard, or what this program copied a moment ago.
            if (m_random.bounded(2))
                m_services.clipboard = randomText(1 + m_random.bounded(3));
            else
                QTest::keyClick(&m_box, Qt::Key_C, Qt::ControlModifier);
            const bool shiftInsert = m_random.bounded(2);
            if (shiftInsert)
                QTest::keyClick(&m_box, Qt::Key_Insert, Qt::ShiftModifier);
            else
                QTest::keyClick(&m_box, Qt::Key_V, Qt::ControlModifier);
            did = QStringLiteral("paste by %1").arg(shiftInsert ? "shift+insert" : "ctrl+v");
            break;
        }
        case 12: {
            QInputMethodEvent commit;
            const QString committed = randomText(1 + m_random.bounded(2));
            commit.setCommitString(committed);
            QApplication::sendEvent(&m_box, &commit);
            did = QStringLiteral("input method commits %1").arg(escaped(committed));
            break;
        }
        case 13: {
            static const Qt::Key commands[] = { Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_A };
            const Qt::Key key = commands[m_random.bounded(4)];
            QTest::keyClick(&m_box, key, Qt::ControlModifier);
            did = QStringLiteral("ctrl+%1").arg(QChar(key));
            break;
        }
        case 14: {
            // A short text full of the characters above, as Open or a command would assign it.
            const QString text = randomText(m_random.bounded(12));
            m_box.setText(asFileText(text));
            m_expected = text;
            did = QStringLiteral("assign %1").arg(escaped(text));
            break;
        }
        default: {
            trigger(m_window.menus().Time_Date);
            did = QStringLiteral("time/date");
            break;
        }
        }
        return did;
    }

    // Empty when everything agrees, else what does not.
    QString disagreement() const
    {
        const QString text = m_box.text();
        if (shownText(m_box) != TextBox::toDisplayForm(text))
            return QStringLiteral("view %1 but text %2")
                .arg(escaped(shownText(m_box)), escaped(text));
        const QString count = QStringLiteral("No. of Characters: %1").arg(text.size());
        if (m_window.StatusBar1().panel(7).text() != count)
            return QStringLiteral("panel 7 says %1 for %2 characters")
                .arg(m_window.StatusBar1().panel(7).text())
                .arg(text.size());
        if (m_expected && *m_expected != text)
            return QStringLiteral("text %1 but expected %2")
                .arg(escaped(text), escaped(*m_expected));
        // A step that moved the caret, selected or edited leaves the caret in sight; one that did
        // none of that (a drag let go where it started, a copy) may leave the view scrolled away.
        const bool moved = m_before != std::tuple(text, m_box.anchor(), m_box.caret());
        // As the screen is drawn, which measures what the view had only estimated.
        QApplication::processEvents();
        const QRectF caret = m_box.caretRect(m_box.caret());
        if (moved && !m_box.viewport()->rect().contains(caret.toRect()))
            return QStringLiteral("the caret at %1 is at x %2, y %3, outside the %4 x %5 viewport")
                .arg(m_box.caret())
                .arg(caret.left())
                .arg(caret.top())
                .arg(m_box.viewport()->width())
                .arg(m_box.viewport()->height());
        return {};
    }

    // Long texts are cut short in the log, keeping both ends.
    static QString escaped(const QString& text)
    {
        if (text.size() > 400)
            return escaped(text.left(150))
                + QStringLiteral("...(%1 characters)...").arg(text.size())
                + escaped(text.right(150));
        QString shown = QStringLiteral("\"");
        for (const QChar c : text)
            shown += c.unicode() >= 0x20 && c.unicode() < 0x7F
                ? QString(c)
                : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        return shown + u'"';
    }

private:
    QRandomGenerator m_random;
    Quillet& m_window;
    TextBox& m_box;
    Pointer m_pointer;
    FakeServices& m_services;
    std::optional<QString> m_expected;
    // The text, anchor and caret before the step.
    std::tuple<QString, qsizetype, qsizetype> m_before;
};

} // namespace

class RandomEditsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void viewAndTextAgreeAfterEveryStep_data();
    void viewAndTextAgreeAfterEveryStep();
};

void RandomEditsTest::initTestCase()
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(20);
}

void RandomEditsTest::viewAndTextAgreeAfterEveryStep_data()
{
    QTest::addColumn<quint32>("seed");
    if (qEnvironmentVariableIsSet("QUILLET_RANDOM_EDITS_SEED")) {
        const auto seed = quint32(setting("QUILLET_RANDOM_EDITS_SEED", 1));
        QTest::addRow("seed %u", seed) << seed;
        return;
    }
    const int seeds = setting("QUILLET_RANDOM_EDITS_SEEDS", 4);
    const auto first = quint32(setting("QUILLET_RANDOM_EDITS_FIRST", 1));
    for (int i = 0; i < seeds; ++i)
        QTest::addRow("seed %u", first + quint32(i)) << first + quint32(i);
}

void RandomEditsTest::viewAndTextAgreeAfterEveryStep()
{
    QFETCH(quint32, seed);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    // The save-changes prompt of a command is answered No; Exit never runs here.
    TextBox& box = fixture.window().Text1();
    box.setFocus();
    Session session(seed, fixture);
    box.setText(session.asFileText(session.randomText(8)));
    const int steps = setting("QUILLET_RANDOM_EDITS_STEPS", 250);
    QStringList log;
    for (int i = 0; i < steps; ++i) {
        log.append(session.step());
        const QString problem = session.disagreement();
        if (!problem.isEmpty()) {
            QFAIL(qPrintable(
                QStringLiteral("seed %1, step %2: %3\nsteps:\n  %4")
                    .arg(seed)
                    .arg(i + 1)
                    .arg(problem,
                        log.mid(std::max(0, int(log.size()) - 12)).join(QStringLiteral("\n  ")))));
        }
    }
}

QTEST_MAIN(RandomEditsTest)
#include "tst_randomedits.moc"
