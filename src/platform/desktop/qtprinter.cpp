/*
 * Implements the printer interface on the toolkit's printer. The font and position setters only
 * record state, and print() stores each text as an item with the current font and any pending
 * position. endDoc() then paints all stored items in one painter session, once or once per copy.
 * For PDF output the painter writes to an in-memory file, whose bytes are then saved with the safe
 * file writer, and the file name the dialog chose is restored afterwards. Positions arrive in
 * twips and are turned into device pixels with the printer's logical dpi.
 */
#include "platform/desktop/qtprinter.h"

#include "platform/files/safefilewriter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillet {

namespace {

// A twips value times the dpi divided by this gives pixels: 720 twips at 600 dpi is 300 pixels.
constexpr double TwipsPerInch = 1440.0;
constexpr int TabStopInCharacters = 8;
constexpr double LayoutDpi = 96;

// A lone CR or LF ends a line on paper as a CR LF pair does.
QStringList paperLines(const QString& text)
{
    // Alternatives are tried in order, so a CR LF pair counts as one break before a lone CR can
    // match. Text ending in a break yields a trailing empty string, which prints as a blank line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// A file that lives in memory only, which the PDF writer can still open by name.
class MemoryFile
{
public:
    static std::optional<MemoryFile> create()
    {
        // MFD_CLOEXEC keeps the descriptor from passing to programs started later.
        const int fd = ::memfd_create("printed", MFD_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        return MemoryFile(fd);
    }
    // The moved-from object is left holding -1, so only the new owner closes the descriptor;
    // copying is deleted for the same reason.
    MemoryFile(MemoryFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    MemoryFile& operator=(MemoryFile&&) = delete;
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opening this path reaches the same memory file through the process's own descriptor table.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

    // Everything written to the file so far; nothing, with errno set, when it cannot be read.
    std::optional<QByteArray> contents() const
    {
        struct stat status;
        if (::fstat(m_fd, &status) != 0)
            return std::nullopt;
        // The size is taken at the time of the call. pread takes its offset itself, so the
        // position the writer left behind is neither used nor moved.
        QByteArray bytes(status.st_size, Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t read = ::pread(
                m_fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done), done);
            // A read cut short by a signal is retried.
            if (read < 0 && errno == EINTR)
                continue;
            // An error, or an end of file before the size fstat gave, yields nothing.
            if (read <= 0)
                return std::nullopt;
            done += read;
        }
        return bytes;
    }

private:
    explicit MemoryFile(int fd)
        : m_fd(fd)
    { }

    int m_fd = -1;
};

} // namespace

QtPrinter::QtPrinter()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{ }

QtPrinter::~QtPrinter() = default;

void QtPrinter::setFontName(const QString& name)
{
    m_font.setFamily(name);
}

void QtPrinter::setFontBold(bool bold)
{
    m_font.setBold(bold);
}

void QtPrinter::setFontItalic(bool italic)
{
    m_font.setItalic(italic);
}

void QtPrinter::setFontSize(double points)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negative sizes.
    if (!(points > 0))
        throw PrinterFailure { QStringLiteral("Invalid font size: %1.").arg(points) };
    m_font.setPointSizeF(points);
}

void QtPrinter::setFontStrikethru(bool strikethru)
{
    m_font.setStrikeOut(strikethru);
}

void QtPrinter::setFontUnderline(bool underline)
{
    m_font.setUnderline(underline);
}

void QtPrinter::setCopies(int copies)
{
    // A count of zero or less prints one copy.
    m_copies = std::max(copies, 1);
}

void QtPrinter::setCurrentX(double twips)
{
    m_x = twips;
}

void QtPrinter::setCurrentY(double twips)
{
    m_y = twips;
}

void QtPrinter::print(const QString& text)
{
    // The pending position goes with this item and is then cleared, so the next item continues
    // below this one unless a new position is set.
    m_items.append({ text, m_font, m_x, m_y });
    m_x.reset();
    m_y.reset();
}

void QtPrinter::killDoc()
{
    // The pending position is cleared as well, so the next document starts without one.
    m_items.clear();
    m_x.reset();
    m_y.reset();
}

QString QtPrinter::beginFailure() const
{
    // PDF output without a file name gets the no-printer message, as does a device that is not
    // valid.
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        if (m_printer->outputFileName().isEmpty())
            return QStringLiteral("No printer is available. Choose a printer, or print to a file, "
                                  "in the Print dialog.");
        return QStringLiteral("The file %1 could not be written.")
            .arg(QDir::toNativeSeparators(m_printer->outputFileName()));
    }
    if (!m_printer->isValid())
        return QStringLiteral(
            "No printer is available. Choose a printer, or print to a file, in the Print dialog.");
    return QStringLiteral("The printer %1 could not start the print job.")
        .arg(m_printer->printerName());
}

void QtPrinter::endDoc()
{
    // The items are taken and the position cleared before anything can throw, so the next document
    // always starts empty.
    const QList<Item> items = std::exchange(m_items, {});
    m_x.reset();
    m_y.reset();

    // A PDF is made in memory and then saved as a document is, so that a disk that fills up or a
    // folder that refuses it leaves no cut-off file behind and says why.
    const QString pdfFile = m_printer->outputFormat() == QPrinter::PdfFormat
        ? m_printer->outputFileName()
        : QString();
    // A memory file is made only for PDF output with a file name; if memfd_create fails, the
    // optional stays empty.
    const std::optional<MemoryFile> pdf = pdfFile.isEmpty() ? std::nullopt : MemoryFile::create();
    if (!pdfFile.isEmpty()) {
        if (!pdf)
            throw PrinterFailure { QStringLiteral("There is not enough memory to make %1.")
                                       .arg(QDir::toNativeSeparators(pdfFile)) };
        // The painter now writes into memory. The scope guard below restores the chosen name on
        // every way out of this method, throws included.
        m_printer->setOutputFileName(pdf->path());
    }
    const auto restoreFileName = qScopeGuard([&] {
        if (pdf)
            m_printer->setOutputFileName(pdfFile);
    });

    // Where the system cannot make the copies itself, each copy is painted in turn.
    const bool systemCopies = m_printer->supportsMultipleCopies();
    // With 3 copies, a device that makes copies gets a count of 3 and one painting; any other
    // device gets a count of 1 and three paintings.
    m_printer->setCopyCount(systemCopies ? m_copies : 1);
    const int paintedCopies = systemCopies ? 1 : m_copies;

    QPainter painter;
    // With a PDF in memory, a failed begin names the chosen file; otherwise beginFailure() tells
    // which case applies.
    if (!painter.begin(m_printer.get()))
        throw PrinterFailure { pdf ? QStringLiteral("The file %1 could not be written.")
                                         .arg(QDir::toNativeSeparators(pdfFile))
                                   : beginFailure() };
    for (int copy = 0; copy < paintedCopies; ++copy) {
        // Each copy after the first starts on a fresh page.
        if (copy > 0)
            m_printer->newPage();
        paintItems(painter, items);
    }
    painter.end();
    if (m_printer->printerState() == QPrinter::Error)
        throw PrinterFailure { QStringLiteral(
            "The printer %1 reported an error; the job may be incomplete.")
                                   .arg(m_printer->printerName()) };
    if (pdf) {
        // The bytes are read only after the painter has ended, when the PDF writer has finished
        // the file.
        const std::optional<QByteArray> bytes = pdf->contents();
        if (!bytes)
            throw PrinterFailure { QStringLiteral("%1 could not be made: %2.")
                                       .arg(QDir::toNativeSeparators(pdfFile),
                                           qt_error_string(errno)) };
        const WriteResult written = writeFileSafely(pdfFile, *bytes);
        if (!written.ok)
            throw PrinterFailure { written.error };
    }
}

void QtPrinter::paintItems(QPainter& painter, const QList<Item>& items)
{
    // The logical dpi turns twips into pixels, and the device's width and height give the
    // printable area in pixels.
    const double dpiX = m_printer->logicalDpiX();
    const double dpiY = m_printer->logicalDpiY();
    const double pageWidth = m_printer->width();
    const double pageHeight = m_printer->height();
    double left = 0;
    double top = 0;
    double y = 0;
    bool firstItem = true;

    for (const Item& item : items) {
        // The first item always sets the edges, at 0 when it has no position; later items change
        // them only when they carry one. Both edges are clamped to the page.
        if (item.x || firstItem)
            left = std::clamp(item.x.value_or(0) * dpiX / TwipsPerInch, 0.0, pageWidth);
        if (item.y || firstItem) {
            top = std::clamp(item.y.value_or(0) * dpiY / TwipsPerInch, 0.0, pageHeight);
            y = top;
        }
        firstItem = false;

        // The font and its metrics are built for the printer, so line spacing and character widths
        // use its resolution, not the screen's.
        const QFont font(item.font, m_printer.get());
        const QFontMetricsF metrics(font, m_printer.get());
        const double lineHeight = metrics.lineSpacing();
        // The margins mirror the first print position; on paper too small for them the text still
        // gets the room there is.
        double width = pageWidth - 2 * left;
        // With left 600 on a 1000-pixel page, the mirrored width is -200, which is under ten
        // characters, so the width becomes 400 and the right margin is dropped.
        if (width < metrics.averageCharWidth() * 10)
            width = pageWidth - left;
        double bottom = pageHeight - top;
        // The bottom is handled the same way: with top 600 on a 1000-pixel page, the bottom of 400
        // lies above the top, so the text runs to the page's end.
        if (bottom - top < lineHeight * 2)
            bottom = pageHeight;

        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab stops as on the screen, every eight average characters. The layout scales the
        // distance by the font's resolution over 96 dpi itself, so it is given at 96 dpi.
        option.setTabStopDistance(metrics.averageCharWidth() * TabStopInCharacters * LayoutDpi
            / m_printer->logicalDpiY());
        painter.setFont(font);
        painter.setPen(Qt::black);

        for (const QString& line : paperLines(item.text)) {
            QTextLayout layout(line, font, m_printer.get());
            layout.setTextOption(option);
            layout.beginLayout();
            // Every layout line gets at least one pixel, because the width is zero when the left
            // edge is clamped to the page's right edge.
            for (QTextLine textLine = layout.createLine(); textLine.isValid();
                 textLine = layout.createLine())
                textLine.setLineWidth(std::max(width, 1.0));
            layout.endLayout();
            // An empty line has no layout lines but still takes one line of height, so blank lines
            // keep their space.
            const int lines = std::max(layout.lineCount(), 1);
            for (int index = 0; index < lines; ++index) {
                // A new page starts when the next line would cross the bottom, but never while y
                // is still at the top. A line taller than the room therefore prints instead of
                // producing empty pages without end.
                if (y + lineHeight > bottom && y > top) {
                    m_printer->newPage();
                    y = top;
                }
                if (index < layout.lineCount()) {
                    const QTextLine textLine = layout.lineAt(index);
                    // Each layout line carries its own y within the layout; subtracting it places
                    // every wrapped line at the running y.
                    textLine.draw(&painter, QPointF(left, y - textLine.y()));
                }
                // y advances by the font's line spacing, so wrapped lines and separate lines are
                // spaced alike.
                y += lineHeight;
            }
        }
    }
}

} // namespace quillet
