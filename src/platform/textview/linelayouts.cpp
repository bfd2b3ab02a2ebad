#include "platform/textview/linelayouts.h"

#include "platform/text/piecetext.h"
#include "platform/textview/displayform.h"
#include "platform/textview/lineindex.h"

#include <QFontMetricsF>

#include <algorithm>

namespace quillet {

namespace {

// Tab stops as the text area has always had them.
constexpr qreal TabStopDistance = 80;
// Wide enough that no line of a piece ever wraps.
constexpr qreal UnboundedWidth = 1e7;

// A character that belongs to the cluster before it, so a piece must not start at it.
bool continuesCluster(QChar c, QChar before)
{
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D || before.unicode() == 0x200D
        || c.category() == QChar::Other_Format;
}

} // namespace

LineLayouts::LineLayouts(const PieceText& text, const LineIndex& lines)
    : m_text(text)
    , m_lines(lines)
{
    m_option.setWrapMode(QTextOption::NoWrap);
    m_option.setTabStopDistance(TabStopDistance);
    // Each line finds its own direction, but every line starts at the left edge.
    m_option.setTextDirection(Qt::LayoutDirectionAuto);
    m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

LineLayouts::~LineLayouts() = default;

void LineLayouts::setFont(const QFont& font)
{
    m_font = font;
    m_averageCharWidth = std::max<qreal>(QFontMetricsF(font).averageCharWidth(), 1);
    clear();
}

void LineLayouts::clear()
{
    m_cache.clear();
}

void LineLayouts::forgetLine(qsizetype line)
{
    m_cache.erase(line);
}

void LineLayouts::forgetFrom(qsizetype line)
{
    std::erase_if(m_cache, [line](const auto& entry) { return entry.first >= line; });
}

void LineLayouts::keepOnly(qsizetype first, qsizetype last, qsizetype alsoKeep)
{
    std::erase_if(m_cache, [&](const auto& entry) {
        return (entry.first < first || entry.first > last) && entry.first != alsoKeep;
    });
}

QString LineLayouts::shownText(qsizetype line, qsizetype start, qsizetype length) const
{
    QString shown = m_text.mid(m_lines.lineStart(line) + start, length);
    for (QChar& c : shown)
        c = displayStandIn(c);
    return shown;
}

QString LineLayouts::disagreement(qsizetype lineNumber) const
{
    const auto found = m_cache.find(lineNumber);
    if (found == m_cache.end())
        return {};
    const Line& entry = found->second;
    const qsizetype length = m_lines.lineEnd(lineNumber) - m_lines.lineStart(lineNumber);
    if (entry.starts.back() != length) {
        return QStringLiteral("line %1 is laid out as %2 characters long, the text has %3")
            .arg(lineNumber)
            .arg(entry.starts.back())
            .arg(length);
    }
    for (std::size_t piece = 0; piece < entry.layouts.size(); ++piece) {
        if (!entry.layouts[piece])
            continue;
        const qsizetype start = entry.starts[piece];
        const QString expected = shownText(lineNumber, start, entry.starts[piece + 1] - start);
        const QString shown = entry.layouts[piece]->text();
        if (shown != expected) {
            return QStringLiteral("line %1 from column %2 shows \"%3\", the text has \"%4\"")
                .arg(lineNumber)
                .arg(start)
                .arg(shown.left(60), expected.left(60));
        }
    }
    return {};
}

qsizetype LineLayouts::clusterStartAtOrAfter(
    qsizetype lineStart, qsizetype lineLength, qsizetype column) const
{
    // Clusters are short; a run of marks longer than this is cut anyway.
    const qsizetype limit = std::min(lineLength, column + 32);
    while (column < limit
        && continuesCluster(m_text.at(lineStart + column), m_text.at(lineStart + column - 1)))
        ++column;
    return column;
}

LineLayouts::Line& LineLayouts::line(qsizetype line)
{
    const auto found = m_cache.find(line);
    if (found != m_cache.end())
        return found->second;
    Line entry;
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype length = m_lines.lineEnd(line) - start;
    entry.starts.push_back(0);
    if (length > LongLine) {
        for (qsizetype cut = PieceLength; cut < length; cut += PieceLength) {
            const qsizetype at = clusterStartAtOrAfter(start, length, cut);
            if (at > entry.starts.back() && at < length)
                entry.starts.push_back(at);
        }
    }
    entry.starts.push_back(length);
    const std::size_t pieces = entry.starts.size() - 1;
    entry.widths.assign(pieces, -1);
    entry.layouts.resize(pieces);
    return m_cache.emplace(line, std::move(entry)).first->second;
}

qsizetype LineLayouts::pieceOf(const Line& entry, qsizetype column) const
{
    const auto after = std::upper_bound(entry.starts.begin(), entry.starts.end() - 1, column);
    return std::max<qsizetype>(after - entry.starts.begin() - 1, 0);
}

qreal LineLayouts::pieceWidth(const Line& entry, qsizetype piece) const
{
    const qreal measured = entry.widths[std::size_t(piece)];
    if (measured >= 0)
        return measured;
    return qreal(entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)])
        * m_averageCharWidth;
}

qreal LineLayouts::pieceX(const Line& entry, qsizetype piece) const
{
    qreal x = 0;
    for (qsizetype i = 0; i < piece; ++i)
        x += pieceWidth(entry, i);
    return x;
}

const QTextLayout& LineLayouts::layoutOf(qsizetype line, Line& entry, qsizetype piece)
{
    std::unique_ptr<QTextLayout>& layout = entry.layouts[std::size_t(piece)];
    if (!layout) {
        const qsizetype start = entry.starts[std::size_t(piece)];
        const qsizetype length = entry.starts[std::size_t(piece) + 1] - start;
        layout = std::make_unique<QTextLayout>(shownText(line, start, length), m_font);
        layout->setTextOption(m_option);
        layout->setCacheEnabled(true);
        entry.widths[std::size_t(piece)] = layOutAsOneLine(*layout);
    }
    return *layout;
}

qreal LineLayouts::layOutAsOneLine(QTextLayout& layout)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(UnboundedWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line.horizontalAdvance();
}

LineLayouts::Piece LineLayouts::pieceFor(qsizetype line, Line& entry, qsizetype piece)
{
    const QTextLayout& layout = layoutOf(line, entry, piece);
    const qsizetype start = entry.starts[std::size_t(piece)];
    return Piece { start, entry.starts[std::size_t(piece) + 1] - start, pieceX(entry, piece),
        &layout };
}

std::vector<LineLayouts::Piece> LineLayouts::piecesIn(qsizetype lineNumber, qreal left, qreal right)
{
    Line& entry = line(lineNumber);
    const auto pieces = qsizetype(entry.widths.size());
    std::vector<Piece> shown;
    qsizetype firstShown = -1;
    qsizetype lastShown = -1;
    qreal x = 0;
    for (qsizetype piece = 0; piece < pieces && x < right; ++piece) {
        if (x + pieceWidth(entry, piece) >= left || pieces == 1) {
            // Measuring the piece may change its width, and so where the next one starts.
            shown.push_back(pieceFor(lineNumber, entry, piece));
            shown.back().x = x;
            if (firstShown < 0)
                firstShown = piece;
            lastShown = piece;
        }
        x += pieceWidth(entry, piece);
    }
    if (shown.empty() && pieces > 0) {
        shown.push_back(pieceFor(lineNumber, entry, pieces - 1));
        firstShown = lastShown = pieces - 1;
    }
    // A long line keeps the layouts of what is seen and its neighbours only.
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        if (piece < firstShown - 1 || piece > lastShown + 1)
            entry.layouts[std::size_t(piece)].reset();
    }
    return shown;
}

LineLayouts::Piece LineLayouts::pieceAt(qsizetype lineNumber, qsizetype column)
{
    Line& entry = line(lineNumber);
    return pieceFor(lineNumber, entry, pieceOf(entry, column));
}

LineLayouts::Piece LineLayouts::pieceAtX(qsizetype lineNumber, qreal x)
{
    Line& entry = line(lineNumber);
    const auto pieces = qsizetype(entry.widths.size());
    qreal left = 0;
    for (qsizetype piece = 0; piece + 1 < pieces; ++piece) {
        const qreal width = pieceWidth(entry, piece);
        if (x < left + width)
            return pieceFor(lineNumber, entry, piece);
        left += width;
    }
    return pieceFor(lineNumber, entry, pieces - 1);
}

qreal LineLayouts::lineWidth(qsizetype lineNumber)
{
    const Line& entry = line(lineNumber);
    return pieceX(entry, qsizetype(entry.widths.size()));
}

} // namespace quillet
