// Saving the document: nothing is reported saved that was not. A text whose file another program
// shortened under it is never written with blanks where the file's characters were, over the
// file or anywhere else.
#include "document/documentsave.h"
#include "document/largeopening.h"
#include "platform/files/filereader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quillet;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class DocumentSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saveThatMeetsASourceItCanNoLongerReadWritesNothing_data();
    void saveThatMeetsASourceItCanNoLongerReadWritesNothing();
};

void DocumentSaveTest::initTestCase()
{
    // Every file is read on demand, however small, as the files too large for memory are.
    qputenv(ReadOnDemandOverVariable, "0");
}

void DocumentSaveTest::saveThatMeetsASourceItCanNoLongerReadWritesNothing_data()
{
    QTest::addColumn<bool>("overItsFile");
    QTest::newRow("Save, over the file") << true;
    QTest::newRow("Save As, a new file") << false;
}

// A Windows-1252 file gains a character only UTF-8 holds, so the save reads and encodes the
// whole file again; another program shortens the file first.
void DocumentSaveTest::saveThatMeetsASourceItCanNoLongerReadWritesNothing()
{
    QFETCH(bool, overItsFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ondemand.txt"));
    QByteArray bytes;
    for (int line = 0; bytes.size() < 1500000; ++line)
        bytes += "Caf\xe9 line " + QByteArray::number(line) + " of a file another program cuts\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    ReadResult file = readFileBytes(path);
    QVERIFY(file.ok);
    const std::shared_ptr<const ByteText> original = indexedOnEveryCore(std::move(file));
    QVERIFY(original->readsOnDemand());
    QCOMPARE(original->encoding(), TextEncoding::Windows1252);
    PieceText text(original, documentLengthOf(*original));
    text.replace(0, 0, QStringLiteral("\u6642"));

    QCOMPARE(::truncate(QFile::encodeName(path).constData(), 700000), 0);
    const QByteArray leftByTheOther = contents(path);
    const QString target = overItsFile ? path : dir.filePath(QStringLiteral("kept.txt"));
    bool asked = false;
    const SaveOutcome outcome
        = saveText(text, target, TextEncoding::Windows1252, LineBreaks::CrLf, [&](const QString&) {
              asked = true;
              return true;
          });
    QVERIFY(asked);
    QVERIFY(outcome.result != SaveOutcome::Result::Saved);
    QVERIFY(original->isBroken());
    QVERIFY(contents(path) == leftByTheOther);
    if (!overItsFile)
        QVERIFY(!QFile::exists(target));
    // Nothing left beside the file either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("ondemand.txt") });
}

QTEST_GUILESS_MAIN(DocumentSaveTest)
#include "tst_documentsave.moc"
