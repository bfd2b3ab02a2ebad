/*
 * Drives printing through the main window and checks what reaches the printer, using a recording
 * fake printer in most tests and a real PDF printer in one. Each test starts a ProgramFixture,
 * sets the text and font on Text1, and queues in printAnswers the copy count the print dialog
 * should answer with. It then triggers Print from the keyboard or the menu. The fake printer
 * records each call in order as a string such as "Copies=3" or "EndDoc", and message boxes land in
 * services.messages, so the tests compare those lists. The PDF test reads its output back with
 * poppler's command-line tools through run and readPdf.
 */
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/qtprinter.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// Each effect has its own bit, so effects combine with |. For example, Bold | Underline is 9, and
// setTextFont tests each bit with &.
enum FontEffect { Plain = 0, Bold = 1, Italic = 2, Strikethrough = 4, Underline = 8 };

// Starts from the widget's current font, so only the family, size and the four effects change.
// Each effect is on when its bit is set in effects.
void setTextFont(Quillet& window, const QString& face, int size, int effects)
{
    QFont font = window.Text1().font();
    font.setFamily(face);
    font.setPointSize(size);
    font.setBold(effects & Bold);
    font.setItalic(effects & Italic);
    font.setStrikeOut(effects & Strikethrough);
    font.setUnderline(effects & Underline);
    window.Text1().setFont(font);
}

// Returns the program's standard output. It returns an empty string when the program cannot start,
// does not finish within waitForFinished's default 30 seconds, or exits non-zero. readPdf then
// leaves the matching fields at their zero defaults, so a broken tool shows up as a failed
// comparison.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One word that poppler found on a page, in points from the page's top left corner.
struct PlacedWord
{
    QString text;
    // Only the right and bottom edges of the word's box are kept, because the tests check only
    // that words end inside the page.
    double right;
    double bottom;
};

// Everything the printing test reads back from one PDF. The page count and page size stay 0, and
// the lists stay empty, when a tool fails.
struct PdfContent
{
    int pages = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    QList<PlacedWord> words;
    QString fonts;
};

// Runs pdfinfo for the page count, pdftotext -bbox for the page size and every word's box, and
// pdffonts for the font table. The "-" argument sends pdftotext's output to standard output. Only
// the first page element is matched for the size, so every page is taken to be that size.
PdfContent readPdf(const QString& path)
{
    PdfContent content;
    const QString info = run(QStringLiteral("pdfinfo"), { path });
    const QRegularExpressionMatch pages
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    content.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    const QString boxes
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), path, QStringLiteral("-") });
    const QRegularExpressionMatch page
        = QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""))
              .match(boxes);
    if (page.hasMatch()) {
        content.pageWidth = page.captured(1).toDouble();
        content.pageHeight = page.captured(2).toDouble();
    }
    // Captures xMax, yMax and the text. The text is taken exactly as pdftotext writes it, with no
    // XML escapes undone.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[-\\d.]+\" yMin=\"[-\\d.]+\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    for (const QRegularExpressionMatch& match : word.globalMatch(boxes))
        content.words.append(
            { match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble() });
    content.fonts = run(QStringLiteral("pdffonts"), { path });
    return content;
}

} // namespace

class PrintingTest : public QObject
{
    Q_OBJECT
private slots:
    void printsTheDocumentInItsFontFromTheFirstPosition();
    void cancelPrintsNothingAndSaysNothing();
    void printToAFileOffersTheDocumentsName_data();
    void printToAFileOffersTheDocumentsName();
    void emptyDocumentStillMakesAJob();
    void printerFailureIsShownAndTheProgramGoesOn_data();
    void printerFailureIsShownAndTheProgramGoesOn();
    void printsEveryLineOnAsManyPagesAsNeeded();
};

void PrintingTest::printsTheDocumentInItsFontFromTheFirstPosition()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // Uses CR LF line ends, which the expected Print call passes through unchanged. Dirty is
    // cleared so the check below shows that printing does not mark the document as changed.
    window.Text1().setText(QStringLiteral("alpha\r\nbeta"));
    window.state().Dirty = false;
    setTextFont(window, QStringLiteral("Courier New"), 14, Bold | Underline);
    fixture.services.printAnswers.enqueue(3);

    QTest::keyClick(&window.Text1(), Qt::Key_P, Qt::ControlModifier);

    QCOMPARE(fixture.services.printDialogsShown, 1);
    // The order is checked: the font properties first, then copies, then the start position of
    // 1000 on both axes, then the whole text in one Print call, then EndDoc.
    const QStringList expected { QStringLiteral("FontName=Courier New"),
        QStringLiteral("FontBold=1"), QStringLiteral("FontItalic=0"), QStringLiteral("FontSize=14"),
        QStringLiteral("FontStrikethru=0"), QStringLiteral("FontUnderline=1"),
        QStringLiteral("Copies=3"), QStringLiteral("CurrentX=1000"),
        QStringLiteral("CurrentY=1000"), QStringLiteral("Print=alpha\r\nbeta"),
        QStringLiteral("EndDoc") };
    QCOMPARE(fixture.services.fakePrinter.calls, expected);
    QVERIFY(fixture.services.messages.isEmpty());
    QVERIFY(!window.state().Dirty);
    QCOMPARE(window.Text1().text(), QStringLiteral("alpha\r\nbeta"));
}

void PrintingTest::cancelPrintsNothingAndSaysNothing()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.window().Text1().setText(QStringLiteral("text"));
    // No answer is queued, and the test expects the dialog to count as cancelled. The dialog is
    // shown once, yet no printer call and no message follow.
    trigger(fixture.window().menus().Print1);
    QCOMPARE(fixture.services.printDialogsShown, 1);
    QVERIFY(fixture.services.fakePrinter.calls.isEmpty());
    QVERIFY(fixture.services.messages.isEmpty());
}

// The last suffix is replaced by .pdf. A name without a suffix gets .pdf added, and a leading-dot
// name such as .profile counts as having none. scan.pdf becomes scan.pdf.pdf, so the offered name
// is never the document itself.
void PrintingTest::printToAFileOffersTheDocumentsName_data()
{
    QTest::addColumn<QString>("document"); // empty for a new document
    QTest::addColumn<QString>("offered"); // beside the document, unless a new one's
    QTest::newRow("new document, in the home folder")
        << QString() << QStringLiteral("New Text Document.pdf");
    QTest::newRow("text file") << QStringLiteral("notes.txt") << QStringLiteral("notes.pdf");
    QTest::newRow("last suffix only")
        << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar.pdf");
    QTest::newRow("no suffix") << QStringLiteral("README") << QStringLiteral("README.pdf");
    QTest::newRow("dot file") << QStringLiteral(".profile") << QStringLiteral(".profile.pdf");
    QTest::newRow("a text named .pdf is never printed over")
        << QStringLiteral("scan.pdf") << QStringLiteral("scan.pdf.pdf");
}

void PrintingTest::printToAFileOffersTheDocumentsName()
{
    QFETCH(QString, document);
    QFETCH(QString, offered);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    if (!document.isEmpty()) {
        fixture.window().openFile(fixture.writeFile(document, "text"));
        // For a saved document, the offered name is a full path in the fixture's folder. The
        // new-document row compares the bare name as given.
        offered = QDir(fixture.folder()).filePath(offered);
    }
    trigger(fixture.window().menus().Print1);
    QCOMPARE(fixture.services.offeredPdf, offered);
}

void PrintingTest::emptyDocumentStillMakesAJob()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    // One copy is answered for an empty text box, and the job still runs, ending in an empty Print
    // call and EndDoc. Only the last two calls are compared.
    fixture.services.printAnswers.enqueue(1);
    trigger(fixture.window().menus().Print1);
    const QStringList& calls = fixture.services.fakePrinter.calls;
    QCOMPARE(calls.mid(calls.size() - 2),
        QStringList({ QStringLiteral("Print="), QStringLiteral("EndDoc") }));
}

void PrintingTest::printerFailureIsShownAndTheProgramGoesOn_data()
{
    // failAt names the recorded call at which the fake printer fails, and description is the text
    // it reports. calls is the expected tail of the recorded calls.
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("calls");
    // FontName is the first call, so only KillDoc is expected at the tail.
    QTest::newRow("no printer available")
        << "FontName"
        << "No printer is available." << QStringList { QStringLiteral("KillDoc") };
    // When the failure is at EndDoc, the tail shows the text already sent and then KillDoc, with
    // no EndDoc.
    QTest::newRow("printer fails at the end")
        << "EndDoc"
        << "The printer could not start the print job."
        << QStringList { QStringLiteral("CurrentY=1000"), QStringLiteral("Print=x"),
               QStringLiteral("KillDoc") };
}

void PrintingTest::printerFailureIsShownAndTheProgramGoesOn()
{
    QFETCH(QString, failAt);
    QFETCH(QString, description);
    QFETCH(QStringList, calls);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.window().Text1().setText(QStringLiteral("x"));
    fixture.services.fakePrinter.failAt = failAt;
    fixture.services.fakePrinter.failure = description;
    fixture.services.printAnswers.enqueue(1);
    trigger(fixture.window().menus().Print1);

    // Exactly one error box is expected, titled Error, with only an OK button, carrying the
    // printer's own description.
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages[0].text, description);
    QCOMPARE(fixture.services.messages[0].title, QStringLiteral("Error"));
    QCOMPARE(fixture.services.messages[0].buttons, int(MessageButtons::Ok));
    const QStringList& made = fixture.services.fakePrinter.calls;
    // Compares as many trailing calls as the row lists; for the EndDoc row that is the last three.
    QCOMPARE(made.mid(made.size() - calls.size()), calls);

    // The next job goes through once the printer works again.
    fixture.services.fakePrinter.failAt.clear();
    fixture.services.fakePrinter.calls.clear();
    fixture.services.printAnswers.enqueue(1);
    trigger(fixture.window().menus().Print1);
    // value() returns an empty string instead of asserting when no call was recorded, so an empty
    // list fails the comparison cleanly. The message count staying at 1 shows the second job
    // raised no new error.
    QCOMPARE(
        fixture.services.fakePrinter.calls.value(fixture.services.fakePrinter.calls.size() - 1),
        QStringLiteral("EndDoc"));
    QCOMPARE(fixture.services.messages.size(), 1);
}

void PrintingTest::printsEveryLineOnAsManyPagesAsNeeded()
{
    // The PDF is checked with poppler's tools. If any one of them is missing, the test is skipped
    // instead of failed.
    for (const char* tool : { "pdftotext", "pdffonts", "pdfinfo" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral(
                "%1 (poppler-utils) is not installed; the printed PDF cannot be read")
                                 .arg(QString::fromLatin1(tool))));
    }
    // A real printer writes A4 PDFs into a temporary folder. It is declared before the fixture, so
    // it is destroyed after the fixture, which holds a pointer to it through realPrinter.
    QTemporaryDir output;
    QtPrinter printer;
    printer.device().setOutputFormat(QPrinter::PdfFormat);
    printer.device().setPageSize(QPageSize(QPageSize::A4));

    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.services.realPrinter = &printer;
    // Builds 90 lines such as "Line007 end", zero-padded to three digits. A line of 60 words, w1
    // to w60, is inserted as the sixth line to force wrapping. That makes 90 × 2 + 60 = 240 words
    // in all.
    QStringList lines;
    for (int number = 1; number <= 90; ++number)
        lines << QStringLiteral("Line%1 end").arg(number, 3, 10, QLatin1Char('0'));
    QStringList longWords;
    for (int number = 1; number <= 60; ++number)
        longWords << QStringLiteral("w%1").arg(number);
    lines.insert(5, longWords.join(u' '));
    fixture.window().Text1().setText(lines.join(QStringLiteral("\r\n")));
    setTextFont(fixture.window(), QStringLiteral("Courier New"), 12, Plain);

    const auto printTo = [&](const QString& name, int copies) {
        printer.device().setOutputFileName(output.filePath(name));
        fixture.services.printAnswers.enqueue(copies);
        trigger(fixture.window().menus().Print1);
        return readPdf(output.filePath(name));
    };
    const PdfContent one = printTo(QStringLiteral("one.pdf"), 1);
    QVERIFY(fixture.services.messages.isEmpty());
    // At 12 points, the 91 lines are expected to need at least two A4 pages.
    QVERIFY2(one.pages >= 2, qPrintable(QString::number(one.pages)));
    // The face set above is expected to reach the PDF as LiberationMono.
    QVERIFY2(one.fonts.contains(QStringLiteral("LiberationMono")), qPrintable(one.fonts));

    QStringList printed;
    // Every word must lie inside the page. The printed words, in reading order, must equal each
    // line split on spaces, so no word is lost, doubled or reordered by wrapping or page breaks.
    for (const PlacedWord& word : one.words) {
        printed << word.text;
        QVERIFY2(
            word.right <= one.pageWidth && word.bottom <= one.pageHeight, qPrintable(word.text));
    }
    QStringList expectedWords;
    for (const QString& line : std::as_const(lines))
        expectedWords << line.split(u' ');
    QCOMPARE(printed, expectedWords);
    // 1000 twips are 50 points: the first word starts there, and the long line wraps inside a
    // right margin as wide.
    const double margin = 50;
    // The + 1 gives one point of slack beyond the right margin.
    for (const PlacedWord& word : one.words)
        QVERIFY2(word.right <= one.pageWidth - margin + 1, qPrintable(word.text));

    // Three copies repeat every page and word, so both counts triple; for example, 240 words
    // become 720.
    const PdfContent three = printTo(QStringLiteral("three.pdf"), 3);
    QCOMPARE(three.pages, one.pages * 3);
    QCOMPARE(three.words.size(), one.words.size() * 3);
}

QTEST_MAIN(PrintingTest)
#include "tst_printing.moc"
