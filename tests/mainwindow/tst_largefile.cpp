// A file of a few hundred megabytes, as users open logs and exports: it opens, the end is reached,
// keys go in at both ends, and Save writes exactly the file with those keys, without the text ever
// being held in memory more than about once.
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

constexpr qint64 FileBytes = 300'000'000;

// Numbered LF lines, the same on every call, handed out a block at a time.
template <typename Sink> void forEachBlockOfLines(Sink&& sink)
{
    QByteArray block;
    qint64 written = 0;
    for (qint64 line = 0; written < FileBytes; ++line) {
        block
            += "Line " + QByteArray::number(line) + " of a large log, \xc3\xa9t\xc3\xa9 included\n";
        if (block.size() >= 1 << 20 || written + block.size() >= FileBytes) {
            sink(block);
            written += block.size();
            block.clear();
        }
    }
}

qint64 peakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

} // namespace

class LargeFileTest : public QObject
{
    Q_OBJECT
private slots:
    void opensTakesKeysAtBothEndsAndSavesByteForByte();
};

void LargeFileTest::opensTakesKeysAtBothEndsAndSavesByteForByte()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("large.log"), QByteArray());
    QCryptographicHash expected(QCryptographicHash::Sha256);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        bool first = true;
        forEachBlockOfLines([&](const QByteArray& block) {
            file.write(block);
            // What Save should write: START before the first line, END before the final break.
            QByteArray edited = block;
            if (first)
                edited.prepend("START");
            first = false;
            if (file.pos() >= FileBytes)
                edited.insert(edited.size() - 1, "END");
            expected.addData(edited);
        });
    }
    const qint64 before = peakBytes();

    QSignalSpy completed(&window, &Quillet::documentCompleted);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    QVERIFY(completed.count() == 1 || completed.wait(120000));
    TextBox& text = window.Text1();
    text.setFocus();
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(text.caret(), text.length());
    QTest::keyClicks(&text, QStringLiteral("END"));
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(&text, QStringLiteral("START"));
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(!window.state().Dirty);
    QCOMPARE(digestOf(path), expected.result());

    const qint64 grown = peakBytes() - before;
    QVERIFY2(grown <= FileBytes * 5 / 4,
        qPrintable(QStringLiteral("peak memory grew by %1 MB for a %2 MB file")
                       .arg(grown / 1'000'000)
                       .arg(FileBytes / 1'000'000)));
}

QTEST_MAIN(LargeFileTest)
#include "tst_largefile.moc"
