/*
 * Prints the document and chooses the file name that a print-to-file offers. Print1_Click first
 * waits for any file still being read. It then takes a copy count from the print dialog and gives
 * the printer the text area's font, the count and a starting position of 1000 on both axes. It
 * prints the text and ends the job. A PrinterFailure or a failed allocation cancels the job and
 * shows an error instead.
 */
#include "quillet.h"

#include "platform/desktop/printer.h"
#include "platform/desktop/services.h"
#include "platform/files/memoryroom.h"
#include "platform/textview/textbox.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace quillet {

namespace {
constexpr double FirstLineTwips = 1000;
}

QString Quillet::printFileName() const
{
    if (!m_state.HasFile)
        return QStringLiteral("New Text Document.pdf");
    const QFileInfo file(m_state.FileName);
    // Only the last suffix goes: notes.old.txt gives notes.old. A name such as .txt has an empty
    // complete base name and keeps its whole name, giving .txt.pdf.
    const QString base
        = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    const QString pdf = file.dir().filePath(base + QStringLiteral(".pdf"));
    // A text document that is itself named .pdf is never offered as the file to print over.
    return pdf == m_state.FileName ? m_state.FileName + QStringLiteral(".pdf") : pdf;
}

void Quillet::Print1_Click()
{
    // Takes in the rest of a file still being read, so the whole document prints and not just its
    // start.
    finishOpening();
    // Stays null until the printer is fetched, so a failure in the dialog cancels no job.
    Printer* printer = nullptr;
    try {
        const std::optional<int> copies = m_services.printDialog(printFileName());
        if (!copies)
            return;
        printer = &m_services.printer();
        const QFont font = m_text1->font();
        printer->setFontName(font.family());
        printer->setFontBold(font.bold());
        printer->setFontItalic(font.italic());
        printer->setFontSize(font.pointSizeF());
        printer->setFontStrikethru(font.strikeOut());
        printer->setFontUnderline(font.underline());
        printer->setCopies(*copies);
        printer->setCurrentX(FirstLineTwips);
        printer->setCurrentY(FirstLineTwips);
        printer->print(m_text1->text());
        printer->endDoc();
    } catch (const PrinterFailure& failure) {
        // Whatever was printed before the failure must not ride along with the next job.
        if (printer)
            printer->killDoc();
        m_services.messageBox(failure.description, MessageButtons::Ok, QStringLiteral("Error"));
    } catch (const std::bad_alloc&) {
        if (printer)
            printer->killDoc();
        m_services.messageBox(
            notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
    }
}

} // namespace quillet
