#include "platform/textview/linelayouts.h"

#include "platform/text/piecetext.h"
#include "platform/textview/displayform.h"
#include "platform/textview/linecuts.h"
#include "platform/textview/lineindex.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// Wide enough that no line of a piece ever wraps.
constexpr qreal UnboundedWidth = 1e9;
constexpr int TabStopInCharacters = 8;
// Enough stops for any piece that starts between two stops.
constexpr qsizetype MaximumShiftedStops = 8192;
// An edit this close to a cut may join a cluster across it, so the piece beyond is cut again.
constexpr qsizetype CutMargin = 64;

// The direction of a line: that of its first character with a strong direction.
Qt::LayoutDirection directionOf(const PieceText& text, qsizetype start, qsizetype length)
{
    Qt::LayoutDirection found = Qt::LayoutDirectionAuto;
    text.forEachRun(start, length, [&](QStringView run) {
        if (found != Qt::LayoutDirectionAuto)
            return;
        for (const QChar c : run) {
            switch (c.direction()) {
            case QChar::DirL:
                found = Qt::LeftToRight;
                return;
            case QChar::DirR:
            case QChar::DirAL:
                found = Qt::RightToLeft;
                return;
            default:
                break;
            }
        }
    });
    return found == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

LineLayouts::LineLayouts(const PieceText& text, const LineIndex& lines)
    : m_text(text)
    , m_lines(lines)
{
    m_option.setWrapMode(QTextOption::NoWrap);
    // Every line starts at the left edge, whatever its direction.
    m_option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

LineLayouts::~LineLayouts() = default;

qreal LineLayouts::tabStopDistance(const QFont& font)
{
    return std::max<qreal>(QFontMetricsF(font).averageCharWidth(), 1) * TabStopInCharacters;
}

void LineLayouts::setFont(const QFont& font)
{
    m_font = font;
    const QFontMetricsF metrics(font);
    m_averageCharWidth = std::max<qreal>(metrics.averageCharWidth(), 1);
    m_option.setTabStopDistance(tabStopDistance(font));
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    m_leading = std::max<qreal>(metrics.leading(), 0);
    clear();
}

int LineLayouts::lineHeight() const
{
    return std::max(int(std::ceil(m_ascent + m_descent + m_leading)), 1);
}

void LineLayouts::grow(const QTextLayout& layout)
{
    const QTextLine line = layout.lineAt(0);
    m_ascent = std::max(m_ascent, line.ascent());
    m_descent = std::max(m_descent, line.descent());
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

void LineLayouts::keepOnly(
    qsizetype first, qsizetype last, std::initializer_list<qsizetype> alsoKeep)
{
    for (auto entry = m_cache.begin(); entry != m_cache.end();) {
        const bool kept = (entry->first >= first && entry->first <= last)
            || std::find(alsoKeep.begin(), alsoKeep.end(), entry->first) != alsoKeep.end();
        if (kept) {
            ++entry;
        } else if (entry->second.pieces.size() > 1) {
            // A long line's measured widths are worth keeping: it comes back where it was.
            for (PieceState& piece : entry->second.pieces)
                piece.layout.reset();
            ++entry;
        } else {
            entry = m_cache.erase(entry);
        }
    }
}

QString LineLayouts::shownText(qsizetype line, qsizetype start, qsizetype length) const
{
    QString shown = m_text.mid(m_lines.lineStart(line) + start, length);
    showStandIns(shown);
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
    for (std::size_t piece = 0; piece < entry.pieces.size(); ++piece) {
        if (!entry.pieces[piece].layout)
            continue;
        const qsizetype start = entry.starts[piece];
        const QString expected = shownText(lineNumber, start, entry.starts[piece + 1] - start);
        const QString shown = entry.pieces[piece].layout->text();
        if (shown != expected) {
            return QStringLiteral("line %1 from column %2 shows \"%3\", the text has \"%4\"")
                .arg(lineNumber)
                .arg(start)
                .arg(shown.left(60), expected.left(60));
        }
    }
    return {};
}

LineLayouts::Line& LineLayouts::line(qsizetype line)
{
    const auto found = m_cache.find(line);
    if (found != m_cache.end())
        return found->second;
    Line entry;
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype length = m_lines.lineEnd(line) - start;
    entry.direction = directionOf(m_text, start, length);
    entry.starts = LineCuts::of(m_text, start, entry.direction, length);
    entry.pieces.resize(entry.starts.size() - 1);
    return m_cache.emplace(line, std::move(entry)).first->second;
}

void LineLayouts::lineChanged(
    qsizetype lineNumber, qsizetype column, qsizetype removed, qsizetype inserted)
{
    const auto found = m_cache.find(lineNumber);
    if (found == m_cache.end())
        return;
    Line& entry = found->second;
    const qsizetype lineStart = m_lines.lineStart(lineNumber);
    const qsizetype length = m_lines.lineEnd(lineNumber) - lineStart;
    const bool wasLong = entry.pieces.size() > 1;
    if (!wasLong || length <= LineCuts::LongLine
        || directionOf(m_text, lineStart, length) != entry.direction) {
        m_cache.erase(found);
        return;
    }
    const qsizetype delta = inserted - removed;
    // The pieces the edit touched, and a neighbour where it came near a cut, are cut again.
    qsizetype first = pieceOf(entry, column);
    if (first > 0 && column - entry.starts[std::size_t(first)] < CutMargin)
        --first;
    const auto pieces = qsizetype(entry.pieces.size());
    qsizetype last = pieceOf(entry, column + removed);
    if (last + 1 < pieces && entry.starts[std::size_t(last) + 1] - (column + removed) < CutMargin)
        ++last;
    const qsizetype from = entry.starts[std::size_t(first)];
    const qsizetype to = entry.starts[std::size_t(last) + 1] + delta;
    const std::vector<qsizetype> cuts
        = LineCuts::within(m_text, lineStart, entry.direction, from, to);

    std::vector<qsizetype> starts(entry.starts.begin(), entry.starts.begin() + first);
    starts.insert(starts.end(), cuts.begin(), cuts.end());
    for (auto after = entry.starts.begin() + last + 1; after != entry.starts.end(); ++after)
        starts.push_back(*after + delta);
    std::vector<PieceState> states;
    states.reserve(starts.size() - 1);
    for (qsizetype piece = 0; piece < first; ++piece)
        states.push_back(std::move(entry.pieces[std::size_t(piece)]));
    states.resize(std::size_t(first) + cuts.size());
    for (qsizetype piece = last + 1; piece < pieces; ++piece)
        states.push_back(std::move(entry.pieces[std::size_t(piece)]));
    entry.starts = std::move(starts);
    entry.pieces = std::move(states);
    forgetDependents(entry, lineStart, first + qsizetype(cuts.size()) - 1);
}

void LineLayouts::forgetDependents(Line& entry, qsizetype lineStart, qsizetype piece)
{
    // The tab stops of a piece depend on the pieces before it back to the last tab. A piece that
    // starts right after a tab, or one not measured (nothing after it was measured through it),
    // ends the dependence; so does the first piece with a tab, which is forgotten itself.
    for (auto next = std::size_t(piece) + 1; next < entry.pieces.size(); ++next) {
        if (m_text.at(lineStart + entry.starts[next] - 1) == u'\t')
            return;
        PieceState& state = entry.pieces[next];
        if (state.width < 0)
            return;
        if (state.holdsTab) {
            state = PieceState();
            return;
        }
    }
}

qsizetype LineLayouts::pieceOf(const Line& entry, qsizetype column) const
{
    const auto after = std::upper_bound(entry.starts.begin(), entry.starts.end() - 1, column);
    return std::max<qsizetype>(after - entry.starts.begin() - 1, 0);
}

qreal LineLayouts::pieceWidth(const Line& entry, qsizetype piece) const
{
    const qreal measured = entry.pieces[std::size_t(piece)].width;
    if (measured >= 0)
        return measured;
    return qreal(entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)])
        * m_averageCharWidth;
}

std::vector<qreal> LineLayouts::pieceLefts(const Line& entry) const
{
    // A right-to-left line runs from the right: its first piece stands at its right end.
    const auto pieces = qsizetype(entry.pieces.size());
    std::vector<qreal> lefts(std::size_t(pieces), 0);
    qreal x = 0;
    if (entry.direction == Qt::RightToLeft) {
        for (qsizetype piece = pieces - 1; piece >= 0; --piece) {
            lefts[std::size_t(piece)] = x;
            x += pieceWidth(entry, piece);
        }
    } else {
        for (qsizetype piece = 0; piece < pieces; ++piece) {
            lefts[std::size_t(piece)] = x;
            x += pieceWidth(entry, piece);
        }
    }
    return lefts;
}

qreal LineLayouts::pieceLeft(const Line& entry, qsizetype piece) const
{
    qreal x = 0;
    if (entry.direction == Qt::RightToLeft) {
        for (auto i = qsizetype(entry.pieces.size()) - 1; i > piece; --i)
            x += pieceWidth(entry, i);
    } else {
        for (qsizetype i = 0; i < piece; ++i)
            x += pieceWidth(entry, i);
    }
    return x;
}

qreal LineLayouts::tabStop() const
{
    // The layout keeps the distance in 64ths of a pixel, and so does this.
    return std::round(m_option.tabStopDistance() * 64) / 64;
}

qreal LineLayouts::phaseOf(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    if (piece == 0 || entry.direction == Qt::RightToLeft)
        return 0;
    const qsizetype lineStart = m_lines.lineStart(lineNumber);
    if (m_text.at(lineStart + entry.starts[std::size_t(piece)] - 1) == u'\t')
        return 0;
    // The distance from the last tab stop passed: the pieces back to the last tab, measured.
    const qreal stop = tabStop();
    qreal x = 0;
    for (qsizetype before = piece - 1; before >= 0; --before) {
        const QTextLayout& layout = layoutOf(lineNumber, entry, before);
        const PieceState& state = entry.pieces[std::size_t(before)];
        if (state.holdsTab) {
            const auto lastTab = int(layout.text().lastIndexOf(u'\t'));
            x += state.width - layout.lineAt(0).cursorToX(lastTab + 1);
            break;
        }
        x += state.width;
    }
    return std::fmod(x, stop);
}

std::unique_ptr<QTextLayout> LineLayouts::makeLayout(
    qsizetype lineNumber, const Line& entry, qsizetype piece, qreal phase)
{
    const qsizetype start = entry.starts[std::size_t(piece)];
    const qsizetype length = entry.starts[std::size_t(piece) + 1] - start;
    auto layout = std::make_unique<QTextLayout>(shownText(lineNumber, start, length), m_font);
    QTextOption option = m_option;
    option.setTextDirection(entry.direction);
    if (phase > 0) {
        // A piece that starts between two stops has its stops moved back by as much: a layout
        // counts its stops from its own start, wherever it stands.
        const qreal stop = tabStop();
        const qreal widest = qreal(length) * QFontMetricsF(m_font).maxWidth() + stop;
        QList<QTextOption::Tab> stops;
        for (qreal at = stop - phase; at < widest && stops.size() < MaximumShiftedStops; at += stop)
            stops.append(QTextOption::Tab(at, QTextOption::LeftTab));
        option.setTabs(stops);
    }
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layOutAsOneLine(*layout);
    grow(*layout);
    return layout;
}

void LineLayouts::measure(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    PieceState& state = entry.pieces[std::size_t(piece)];
    if (state.width >= 0)
        return;
    const qsizetype start = entry.starts[std::size_t(piece)];
    const qsizetype length = entry.starts[std::size_t(piece) + 1] - start;
    bool holdsTab = false;
    m_text.forEachRun(m_lines.lineStart(lineNumber) + start, length,
        [&](QStringView run) { holdsTab = holdsTab || run.contains(u'\t'); });
    const qreal phase = holdsTab ? phaseOf(lineNumber, entry, piece) : 0;
    // phaseOf may have measured other pieces; this one's state is still where it was.
    PieceState& measured = entry.pieces[std::size_t(piece)];
    measured.layout = makeLayout(lineNumber, entry, piece, phase);
    measured.width = measured.layout->lineAt(0).horizontalAdvance();
    measured.phase = phase;
    measured.holdsTab = holdsTab;
}

const QTextLayout& LineLayouts::layoutOf(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    PieceState& state = entry.pieces[std::size_t(piece)];
    if (state.width < 0)
        measure(lineNumber, entry, piece);
    else if (!state.layout)
        state.layout = makeLayout(lineNumber, entry, piece, state.phase);
    return *entry.pieces[std::size_t(piece)].layout;
}

qreal LineLayouts::layOutAsOneLine(QTextLayout& layout, qreal x)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(x, 0));
    line.setLineWidth(UnboundedWidth);
    layout.endLayout();
    return line.horizontalAdvance();
}

LineLayouts::Piece LineLayouts::pieceFor(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    const QTextLayout& layout = layoutOf(lineNumber, entry, piece);
    const qsizetype start = entry.starts[std::size_t(piece)];
    return Piece { start, entry.starts[std::size_t(piece) + 1] - start, pieceLeft(entry, piece),
        &layout };
}

std::vector<LineLayouts::Piece> LineLayouts::piecesIn(qsizetype lineNumber, qreal left, qreal right)
{
    Line& entry = line(lineNumber);
    const auto pieces = qsizetype(entry.pieces.size());
    std::vector<qreal> lefts;
    auto overlaps = [&](qsizetype piece) {
        const qreal x = lefts[std::size_t(piece)];
        return pieces == 1 || (x <= right && x + pieceWidth(entry, piece) >= left);
    };
    // Measuring a piece moves the ones after it: measure until what is in the range stays put.
    for (bool measuredOne = true; measuredOne;) {
        measuredOne = false;
        lefts = pieceLefts(entry);
        for (qsizetype piece = 0; piece < pieces && !measuredOne; ++piece) {
            if (entry.pieces[std::size_t(piece)].width < 0 && overlaps(piece)) {
                measure(lineNumber, entry, piece);
                measuredOne = true;
            }
        }
    }
    std::vector<Piece> shown;
    qsizetype firstShown = -1;
    qsizetype lastShown = -1;
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        if (!overlaps(piece))
            continue;
        shown.push_back(pieceFor(lineNumber, entry, piece));
        if (firstShown < 0)
            firstShown = piece;
        lastShown = piece;
    }
    if (shown.empty() && pieces > 0) {
        // Past the line's end: its last piece in reading order still answers.
        const qsizetype last = entry.direction == Qt::RightToLeft ? 0 : pieces - 1;
        shown.push_back(pieceFor(lineNumber, entry, last));
        firstShown = lastShown = last;
    }
    // A long line keeps the layouts of what is seen and its neighbours only.
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        if (piece < firstShown - 1 || piece > lastShown + 1)
            entry.pieces[std::size_t(piece)].layout.reset();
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
    const auto pieces = qsizetype(entry.pieces.size());
    qsizetype under = 0;
    // The piece under x by the widths known; measuring it may move it, so look again.
    for (int round = 0; round < 8; ++round) {
        const std::vector<qreal> lefts = pieceLefts(entry);
        under = entry.direction == Qt::RightToLeft ? 0 : pieces - 1;
        for (qsizetype piece = 0; piece < pieces; ++piece) {
            const qreal left = lefts[std::size_t(piece)];
            if (x >= left && x < left + pieceWidth(entry, piece)) {
                under = piece;
                break;
            }
        }
        if (x < 0)
            under = entry.direction == Qt::RightToLeft ? pieces - 1 : 0;
        if (entry.pieces[std::size_t(under)].width >= 0)
            break;
        measure(lineNumber, entry, under);
    }
    return pieceFor(lineNumber, entry, under);
}

void LineLayouts::measureAround(qsizetype lineNumber, qsizetype column, qreal reach)
{
    Line& entry = line(lineNumber);
    const auto pieces = qsizetype(entry.pieces.size());
    const qsizetype at = pieceOf(entry, column);
    layoutOf(lineNumber, entry, at);
    qreal covered = 0;
    for (qsizetype piece = at - 1; piece >= 0 && covered < reach; --piece) {
        measure(lineNumber, entry, piece);
        covered += pieceWidth(entry, piece);
    }
    covered = 0;
    for (qsizetype piece = at + 1; piece < pieces && covered < reach; ++piece) {
        measure(lineNumber, entry, piece);
        covered += pieceWidth(entry, piece);
    }
}

bool LineLayouts::measureSome(qsizetype lineNumber, qsizetype count)
{
    Line& entry = line(lineNumber);
    bool measuredOne = false;
    for (std::size_t piece = 0; piece < entry.pieces.size() && count > 0; ++piece) {
        if (entry.pieces[piece].width >= 0)
            continue;
        measure(lineNumber, entry, qsizetype(piece));
        // Measured for its width alone: the layout goes unless the piece is on the screen.
        entry.pieces[piece].layout.reset();
        measuredOne = true;
        --count;
    }
    return measuredOne;
}

bool LineLayouts::isMeasured(qsizetype lineNumber)
{
    const Line& entry = line(lineNumber);
    return std::all_of(entry.pieces.begin(), entry.pieces.end(),
        [](const PieceState& piece) { return piece.width >= 0; });
}

qreal LineLayouts::lineWidth(qsizetype lineNumber)
{
    const Line& entry = line(lineNumber);
    qreal width = 0;
    for (qsizetype piece = 0; piece < qsizetype(entry.pieces.size()); ++piece)
        width += pieceWidth(entry, piece);
    return width;
}

qreal LineLayouts::widestCached() const
{
    qreal widest = 0;
    for (const auto& [number, entry] : m_cache) {
        qreal width = 0;
        for (qsizetype piece = 0; piece < qsizetype(entry.pieces.size()); ++piece)
            width += pieceWidth(entry, piece);
        widest = std::max(widest, width);
    }
    return widest;
}

Qt::LayoutDirection LineLayouts::direction(qsizetype lineNumber)
{
    return line(lineNumber).direction;
}

} // namespace quillet
