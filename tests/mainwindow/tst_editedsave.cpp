// Save after edits of an opened file: the unchanged parts go back as the file's own bytes, and
// the edits join them in the file's encoding and line breaks, byte for byte, whether the file is
// replaced or, shared by hard links, rewritten in place.
#include "support/programfixture.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QTest>

#include <unistd.h>

using namespace quillet;

namespace {

// Each step is a key by its name, text an input method commits after "ime:", or else text typed
// key by key.
void perform(TextBox& box, const QStringList& steps)
{
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys {
        { QStringLiteral("^Home"), { Qt::Key_Home, Qt::ControlModifier } },
        { QStringLiteral("^End"), { Qt::Key_End, Qt::ControlModifier } },
        { QStringLiteral("Home"), { Qt::Key_Home, Qt::NoModifier } },
        { QStringLiteral("End"), { Qt::Key_End, Qt::NoModifier } },
        { QStringLiteral("Down"), { Qt::Key_Down, Qt::NoModifier } },
        { QStringLiteral("Left"), { Qt::Key_Left, Qt::NoModifier } },
        { QStringLiteral("Right"), { Qt::Key_Right, Qt::NoModifier } },
        { QStringLiteral("Delete"), { Qt::Key_Delete, Qt::NoModifier } },
        { QStringLiteral("Backspace"), { Qt::Key_Backspace, Qt::NoModifier } },
        { QStringLiteral("Return"), { Qt::Key_Return, Qt::NoModifier } },
    };
    box.setFocus();
    for (const QString& step : steps) {
        if (const auto key = keys.find(step); key != keys.end()) {
            QTest::keyClick(&box, key->first, key->second);
        } else if (step.startsWith(u"ime:")) {
            QInputMethodEvent committed;
            committed.setCommitString(step.sliced(4));
            QApplication::sendEvent(&box, &committed);
        } else {
            QTest::keyClicks(&box, step);
        }
    }
}

// `saved` with `inserted` just before its final line break.
QByteArray beforeFinalBreak(QByteArray saved, const QByteArray& inserted)
{
    const qsizetype breakSize = saved.endsWith("\r\n") ? 2 : 1;
    return saved.insert(saved.size() - breakSize, inserted);
}

} // namespace

class EditedSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void editsJoinTheFilesOwnBytes_data();
    void editsJoinTheFilesOwnBytes();
};

void EditedSaveTest::editsJoinTheFilesOwnBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("asksForUtf8");

    QTest::newRow("CR LF, typed at the start")
        << QByteArray("one\r\ntwo\r\n") << QStringList { "^Home", "x" }
        << QByteArray("xone\r\ntwo\r\n") << false << false;
    QTest::newRow("LF, typed at the end before the final break")
        << QByteArray("one\ntwo\n") << QStringList { "^End", "!" } << QByteArray("one\ntwo!\n")
        << false << false;
    QTest::newRow("LF, the last line gains its break")
        << QByteArray("one\ntwo") << QStringList { "^End", "!" } << QByteArray("one\ntwo!\n")
        << false << false;
    QTest::newRow("CR, a line added between two")
        << QByteArray("one\rtwo\r") << QStringList { "^Home", "End", "Return", "new" }
        << QByteArray("one\rnew\rtwo\r") << false << false;
    QTest::newRow("LF, a break taken out and typed again")
        << QByteArray("one\ntwo\nthree\n") << QStringList { "^Home", "Down", "Backspace", "Return" }
        << QByteArray("one\ntwo\nthree\n") << false << false;
    QTest::newRow("CR LF, a lone CR and a lone LF brought together")
        << QByteArray("a\rx\nb\r\n") << QStringList { "^Home", "Right", "Right", "Delete" }
        << QByteArray("a\r\nb\r\n") << false << false;
    QTest::newRow("UTF-8, typed after a surrogate pair, the pair taken out")
        << QByteArray("\xF0\x9F\x98\x80 smile\n")
        << QStringList { "^Home", "Right", "ime:\u00E9", "Left", "Backspace" }
        << QByteArray("\xC3\xA9 smile\n") << false << false;
    QTest::newRow("Windows-1252 LF, typed beside 8-bit characters")
        << QByteArray("caf\xE9\n\x80 price\n") << QStringList { "^Home", "End", "s" }
        << QByteArray("caf\xE9s\n\x80 price\n") << false << false;
    QTest::newRow("LF, hard linked, rewritten in place")
        << QByteArray("one\ntwo\n") << QStringList { "^Home", "Down", "2" }
        << QByteArray("one\n2two\n") << true << false;

    // Decoded and encoded again in blocks: the first block ends between the two units that show
    // the LF as CR LF.
    const QByteArray line(256 * 1024 - 1, 'x');
    QTest::newRow("Windows-1252 LF, saved as UTF-8 after the question")
        << line + "\n\x80y\n"
        << QStringList { "^End", "ime:\u6642" } << line + "\n\xE2\x82\xACy\xE6\x99\x82\n"
        << false << true;
}

void EditedSaveTest::editsJoinTheFilesOwnBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    QFETCH(bool, hardLink);
    QFETCH(bool, asksForUtf8);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("doc.txt"), file);
    const QString link = fixture.folder() + QStringLiteral("/link.txt");
    if (hardLink)
        QCOMPARE(::link(native(path).constData(), native(link).constData()), 0);
    const ino_t inode = statusOf(path).st_ino;
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);

    perform(window.Text1(), steps);
    if (asksForUtf8)
        fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.size(), asksForUtf8 ? 1 : 0);
    QVERIFY(fixture.readFile(path) == saved);
    QCOMPARE(statusOf(path).st_ino == inode, hardLink);
    if (hardLink)
        QVERIFY(fixture.readFile(link) == saved);

    // The text still reads what the file held when opened, now that the file is replaced.
    perform(window.Text1(), { "^End", "+" });
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.size(), asksForUtf8 ? 1 : 0);
    QVERIFY(fixture.readFile(path) == beforeFinalBreak(saved, "+"));
}

QTEST_MAIN(EditedSaveTest)
#include "tst_editedsave.moc"
