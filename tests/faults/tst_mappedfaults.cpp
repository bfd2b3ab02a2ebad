// A file read on demand rather than held, shortened or rewritten by another program while the
// editor has it open: the user scrolls to the end and saves, and the program neither crashes nor
// shows or saves a byte that the file did not hold when it was opened.
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/files/filereader.h"
#include "platform/textview/textbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace quillet;

namespace {

const QString Changed = QStringLiteral("was changed or shortened by another program");

// A file of 1.5 MB with a second name (a hard link), opened by its first name in a program that
// reads it on demand, the caret at its start: a save in place writes into the very file the text
// reads.
struct LinkedFile
{
    ProgramFixture fixture;
    QByteArray bytes;
    QString other; // the file's second name

    void open()
    {
        QVERIFY(fixture.start());
        for (int line = 0; bytes.size() < 1500000; ++line)
            bytes += "Line " + QByteArray::number(line) + " of a file with two names\n";
        const QString path = fixture.writeFile(QStringLiteral("linked.txt"), bytes);
        other = QDir(fixture.folder()).filePath(QStringLiteral("other-name.txt"));
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        fixture.services.fileAnswers.enqueue(path);
        trigger(fixture.window().menus().Open1);
        QVERIFY(fixture.window().Text1().content().original()->readsOnDemand());
        fixture.window().Text1().setFocus();
        QTest::keyClick(&fixture.window().Text1(), Qt::Key_Home, Qt::ControlModifier);
    }
};

} // namespace

class MappedFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileChangedUnderTheEditor_data();
    void fileChangedUnderTheEditor();
    void fileSavedInPlaceIsReadAsSaved();
    void ownSaveThatReadsBackAnotherWayIsNotAnotherProgramsChange();
};

void MappedFaultsTest::initTestCase()
{
    // Every file is read on demand, however small, as the files too large for memory are.
    qputenv(ReadOnDemandOverVariable, "0");
}

void MappedFaultsTest::fileChangedUnderTheEditor_data()
{
    QTest::addColumn<bool>("shorten");
    QTest::newRow("shortened") << true;
    QTest::newRow("rewritten in place") << false;
}

void MappedFaultsTest::fileChangedUnderTheEditor()
{
    QFETCH(bool, shorten);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QByteArray bytes;
    for (int line = 0; bytes.size() < 1500000; ++line)
        bytes += "Line " + QByteArray::number(line) + " of a file that another program changes\r\n";
    const QString path = fixture.writeFile(QStringLiteral("mapped.txt"), bytes);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    QVERIFY(window.Text1().content().original());
    QVERIFY(window.Text1().content().original()->readsOnDemand());
    window.Text1().setFocus();
    QTest::keyClick(&window.Text1(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&window.Text1(), Qt::Key_A);

    constexpr qint64 ChangedAt = 700000;
    const QByteArray foreign = "FOREIGN BYTES";
    if (shorten) {
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), ChangedAt), 0);
    } else {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(
            ::pwrite(fd, foreign.constData(), size_t(foreign.size()), ChangedAt), foreign.size());
        ::close(fd);
    }
    const QByteArray leftByTheOther = fixture.readFile(path);

    // Yes to replacing the changed file, and Yes to saving what was kept as a new file, in
    // whichever order the program finds the change.
    const QString keptAs = QDir(fixture.folder()).filePath(QStringLiteral("kept.txt"));
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    fixture.services.fileAnswers.enqueue(keptAs);
    QTest::keyClick(&window.Text1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&window.Text1(), Qt::Key_PageUp);
    QCoreApplication::processEvents();
    QTest::keyClick(&window.Text1(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    int told = 0;
    for (const FakeServices::Message& message : fixture.services.messages)
        told += message.text
            == path + u' ' + Changed
                + QStringLiteral(" while Orv Quillet had it open, so part of it could no longer "
                                 "be read. The document keeps the text read before that point "
                                 "and your changes; the rest of the file is not in it. Do you "
                                 "want to save the document as a new file?");
    QCOMPARE(told, 1);
    // The other program's file is left as it made it.
    QCOMPARE(fixture.readFile(path), leftByTheOther);
    // The new file: the typed key, then a part of the file as it was opened that ends before the
    // change, then the final break a save adds.
    const QByteArray kept = fixture.readFile(keptAs);
    QVERIFY(kept.startsWith("a") && kept.endsWith("\r\n"));
    const QByteArray fromTheFile = kept.sliced(1, kept.size() - 3);
    QVERIFY(fromTheFile.size() > ChangedAt / 2);
    QVERIFY(fromTheFile.size() <= ChangedAt);
    QVERIFY(bytes.startsWith(fromTheFile));
    QVERIFY(!kept.contains(foreign));
    QCOMPARE(window.Text1().text(), QString::fromUtf8(kept.chopped(2)));
}

// A file with a second name is saved in place, into the very file the text reads on demand: the
// editor itself changed them, so nothing was changed by another program, and what it reads
// afterwards is what it saved.
void MappedFaultsTest::fileSavedInPlaceIsReadAsSaved()
{
    LinkedFile linked;
    linked.open();
    if (QTest::currentTestFailed())
        return;
    ProgramFixture& fixture = linked.fixture;
    const QByteArray& bytes = linked.bytes;
    const QString& other = linked.other;
    Quillet& window = fixture.window();
    TextBox& text = window.Text1();
    QTest::keyClick(&text, Qt::Key_A);
    QTest::keyClick(&text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fixture.readFile(other), "a" + bytes);

    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_PageUp);
    QTest::keyClick(&text, Qt::Key_B);
    QTest::keyClick(&text, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(!window.state().Dirty);
    const QByteArray saved = fixture.readFile(other);
    QCOMPARE(saved.size(), bytes.size() + 2);
    QCOMPARE(
        text.text(), QString::fromUtf8(saved).replace(u'\n', QStringLiteral("\r\n")).chopped(2));
    QCoreApplication::processEvents();
    QCOMPARE(fixture.services.messages.size(), 0);
}

// The same in-place save, where the saved file reads back another way: a lone CR pasted into a
// file of LF lines makes it a file of mixed breaks. The text is then the file as it now reads,
// never the old reading over the new bytes, so nothing looks changed by another program and the
// next save writes the whole text.
void MappedFaultsTest::ownSaveThatReadsBackAnotherWayIsNotAnotherProgramsChange()
{
    LinkedFile linked;
    linked.open();
    if (QTest::currentTestFailed())
        return;
    ProgramFixture& fixture = linked.fixture;
    const QByteArray& bytes = linked.bytes;
    const QString& other = linked.other;
    Quillet& window = fixture.window();
    TextBox& text = window.Text1();
    fixture.services.clipboard = QStringLiteral("\r");
    QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(!window.state().Dirty);
    QVERIFY(fixture.readFile(other) == "\r" + bytes);

    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_PageUp);
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.services.messages.size(), 0);
    QTest::keyClick(&text, Qt::Key_B);
    QTest::keyClick(&text, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(!window.state().Dirty);
    // Opened again, the file reads as one line of CR LF breaks with its LFs and CR as
    // characters: the text it saves is all of it, with the key at its end.
    QVERIFY(fixture.readFile(other) == "\r" + bytes + "b\r\n");
}

QTEST_MAIN(MappedFaultsTest)
#include "tst_mappedfaults.moc"
