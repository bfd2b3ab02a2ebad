#include "platform/textview/linelayouts.h"

#include "platform/text/piecetext.h"
#include "platform/textview/displayform.h"
#include "platform/textview/linecuts.h"
#include "platform/textview/lineindex.h"

#include <QFontMetricsF>

#include <unicode/ubidi.h>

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
// How many characters left of what is shown a key, with the paint after it, measures at most: a
// few milliseconds of shaping, so that no key waits on a long line (a screenful of lines of
// 100,000 characters seen from their middle costs 8 ms a key until they are measured, against
// 21 ms at four times this). Lines up to about this long stand exact at once; the view measures
// the rest of longer ones when idle.
constexpr qsizetype MeasuredATurn = qsizetype(1) << 14;
// Lines longer than this are not resolved for bidi: their pieces take the line's direction.
constexpr qsizetype LongestBidiLine = qsizetype(1) << 24;

// Whether anything in the text may run right to left: a strong right-to-left character, an
// Arabic number or an explicit direction mark.
bool mayRunRightToLeft(const PieceText& text, qsizetype start, qsizetype length)
{
    bool found = false;
    text.forEachRun(start, length, [&](QStringView run) {
        if (found)
            return;
        for (const QChar c : run) {
            // Below U+0590 only the explicit marks and isolates have a say.
            if (c.unicode() < 0x0590)
                continue;
            switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirLRI:
            case QChar::DirFSI:
                found = true;
                return;
            default:
                break;
            }
        }
    });
    return found;
}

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

// Whether text inserted into a line of one direction may bring in another level.
bool mayMixDirections(
    const PieceText& text, qsizetype start, qsizetype length, Qt::LayoutDirection direction)
{
    if (direction == Qt::LeftToRight)
        return mayRunRightToLeft(text, start, length);
    bool found = false;
    text.forEachRun(start, length, [&](QStringView run) {
        for (const QChar c : run) {
            switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirWS:
            case QChar::DirON:
            case QChar::DirNSM:
            case QChar::DirBN:
            case QChar::DirS:
                break;
            default:
                found = true;
                return;
            }
        }
    });
    return found;
}

} // namespace

void LineLayouts::Sums::add(std::size_t place, qreal value)
{
    for (std::size_t at = place + 1; at < m_tree.size(); at += at & (~at + 1))
        m_tree[at] += value;
}

qreal LineLayouts::Sums::before(std::size_t place) const
{
    qreal sum = 0;
    for (std::size_t at = place; at > 0; at -= at & (~at + 1))
        sum += m_tree[at];
    return sum;
}

LineLayouts::LineLayouts(const PieceText& text, const LineIndex& lines)
    : m_text(text)
    , m_lines(lines)
{
    refillBudget();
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

qreal LineLayouts::ascentOf(qsizetype line) const
{
    const auto found = m_cache.find(line);
    return found == m_cache.end() || found->second.height == 0 ? m_ascent : found->second.ascent;
}

int LineLayouts::heightOf(const Line& entry) const
{
    return entry.height > 0 ? entry.height : lineHeight();
}

int LineLayouts::heightOf(qsizetype line) const
{
    const auto found = m_cache.find(line);
    return found == m_cache.end() ? lineHeight() : heightOf(found->second);
}

int LineLayouts::layOutHeight(qsizetype lineNumber)
{
    Line& entry = line(lineNumber);
    if (entry.height == 0 && !entry.pieces.empty())
        measure(lineNumber, entry, 0);
    return heightOf(entry);
}

qreal LineLayouts::extraHeightBetween(qsizetype first, qsizetype last) const
{
    qreal extra = 0;
    const int normal = lineHeight();
    for (const auto& [number, entry] : m_cache) {
        if (number >= first && number < last && entry.height > 0)
            extra += entry.height - normal;
    }
    return extra;
}

void LineLayouts::updateHeight(Line& entry)
{
    qreal ascent = m_ascent;
    qreal descent = m_descent;
    bool measured = false;
    for (const PieceState& piece : entry.pieces) {
        if (piece.ascent < 0)
            continue;
        measured = true;
        ascent = std::max(ascent, piece.ascent);
        descent = std::max(descent, piece.descent);
    }
    const int height
        = measured ? std::max(int(std::ceil(ascent + descent + m_leading)), lineHeight()) : 0;
    if (height != entry.height && (entry.height > 0 || height != lineHeight()))
        ++m_heightsChanged;
    entry.ascent = ascent;
    entry.height = height;
}

void LineLayouts::clear()
{
    m_cache.clear();
    m_wideLines.clear();
    m_widestRemembered = -1;
    ++m_heightsChanged;
}

void LineLayouts::forgetLine(qsizetype line)
{
    m_cache.erase(line);
    if (m_wideLines.erase(line) > 0)
        m_widestRemembered = -1;
    ++m_heightsChanged;
}

void LineLayouts::linesReplaced(qsizetype first, qsizetype last, qsizetype shift)
{
    // The breaks just before and after the edit may have been joined or split too: the lines
    // beside it go as well.
    first = std::max<qsizetype>(first - 1, 0);
    const qsizetype oldLast = last + 1;
    std::unordered_map<qsizetype, Line> kept;
    kept.reserve(m_cache.size());
    for (auto& [number, entry] : m_cache) {
        if (number < first)
            kept.emplace(number, std::move(entry));
        else if (number > oldLast)
            kept.emplace(number + shift, std::move(entry));
    }
    m_cache = std::move(kept);
    std::map<qsizetype, qreal> widths;
    for (const auto& [number, width] : m_wideLines) {
        if (number < first)
            widths.emplace_hint(widths.end(), number, width);
        else if (number > oldLast)
            widths.emplace_hint(widths.end(), number + shift, width);
    }
    m_wideLines = std::move(widths);
    m_widestRemembered = -1;
    ++m_heightsChanged;
}

void LineLayouts::forgetLayouts(qsizetype line)
{
    const auto found = m_cache.find(line);
    if (found == m_cache.end())
        return;
    if (found->second.pieces.size() > 1) {
        dropLayouts(found->second, 0, -1);
    } else {
        if (found->second.height > lineHeight())
            ++m_heightsChanged;
        m_cache.erase(found);
    }
}

void LineLayouts::refillBudget()
{
    m_budget = MeasuredATurn;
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
            dropLayouts(entry->second, 0, -1);
            ++entry;
        } else {
            // A line no longer kept counts as the font's height again.
            if (entry->second.height > lineHeight())
                ++m_heightsChanged;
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
    if (!cutByLevels(entry, line, start, length))
        entry.starts = LineCuts::of(m_text, start, entry.direction, length);
    entry.pieces.resize(entry.starts.size() - 1);
    resetSums(entry);
    return m_cache.emplace(line, std::move(entry)).first->second;
}

bool LineLayouts::cutByLevels(
    Line& entry, qsizetype lineNumber, qsizetype lineStart, qsizetype length)
{
    // A short line is one layout, which resolves its directions itself.
    if (length <= LineCuts::LongLine || length > LongestBidiLine
        || !mayRunRightToLeft(m_text, lineStart, length))
        return false;
    const QString shown = shownText(lineNumber, 0, length);
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(
        ubidi_openSized(int32_t(length), 0, &error), ubidi_close);
    const UBiDiLevel paragraph = entry.direction == Qt::RightToLeft ? 1 : 0;
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(shown.utf16()), int32_t(length),
        paragraph, nullptr, &error);
    if (U_FAILURE(error))
        return false;
    // Every run of one level is cut as a line of that level's direction would be: a piece never
    // holds two levels, so laid out alone it reads as it does in the whole line.
    std::vector<qsizetype> starts;
    std::vector<unsigned char> levels;
    for (int32_t at = 0; at < int32_t(length);) {
        int32_t limit = 0;
        UBiDiLevel level = 0;
        ubidi_getLogicalRun(bidi.get(), at, &limit, &level);
        const Qt::LayoutDirection direction = level % 2 ? Qt::RightToLeft : Qt::LeftToRight;
        const std::vector<qsizetype> cuts
            = limit - at > LineCuts::PieceLength + LineCuts::PieceLength / 2
            ? LineCuts::within(m_text, lineStart, direction, at, limit)
            : std::vector<qsizetype> { at };
        starts.insert(starts.end(), cuts.begin(), cuts.end());
        levels.insert(levels.end(), cuts.size(), level);
        at = limit;
    }
    starts.push_back(length);
    entry.starts = std::move(starts);
    if (std::all_of(levels.begin(), levels.end(),
            [paragraph](unsigned char level) { return level == paragraph; }))
        return true;
    std::vector<int32_t> order(levels.size());
    ubidi_reorderVisual(levels.data(), int32_t(levels.size()), order.data());
    entry.levels = std::move(levels);
    entry.visual.assign(order.begin(), order.end());
    entry.visualPlace.resize(entry.visual.size());
    for (std::size_t place = 0; place < entry.visual.size(); ++place)
        entry.visualPlace[std::size_t(entry.visual[place])] = qsizetype(place);
    return true;
}

Qt::LayoutDirection LineLayouts::pieceDirection(const Line& entry, qsizetype piece) const
{
    if (entry.levels.empty())
        return entry.direction;
    return entry.levels[std::size_t(piece)] % 2 ? Qt::RightToLeft : Qt::LeftToRight;
}

qsizetype LineLayouts::leftmostPiece(const Line& entry) const
{
    if (!entry.visual.empty())
        return entry.visual.front();
    return entry.direction == Qt::RightToLeft ? qsizetype(entry.pieces.size()) - 1 : 0;
}

qsizetype LineLayouts::rightmostPiece(const Line& entry) const
{
    if (!entry.visual.empty())
        return entry.visual.back();
    return entry.direction == Qt::RightToLeft ? 0 : qsizetype(entry.pieces.size()) - 1;
}

void LineLayouts::lineChanged(
    qsizetype lineNumber, qsizetype column, qsizetype removed, qsizetype inserted)
{
    if (m_wideLines.erase(lineNumber) > 0)
        m_widestRemembered = -1;
    const auto found = m_cache.find(lineNumber);
    if (found == m_cache.end())
        return;
    Line& entry = found->second;
    const qsizetype lineStart = m_lines.lineStart(lineNumber);
    const qsizetype length = m_lines.lineEnd(lineNumber) - lineStart;
    const bool wasLong = entry.pieces.size() > 1;
    // A line whose directions mix, or come to, is resolved and cut again as a whole: an edit
    // may change the levels far from it.
    if (!wasLong || length <= LineCuts::LongLine || !entry.levels.empty()
        || directionOf(m_text, lineStart, length) != entry.direction
        || mayMixDirections(m_text, lineStart + column, inserted, entry.direction)) {
        m_cache.erase(found);
        ++m_heightsChanged;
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
    entry.laidOut.clear();
    for (std::size_t piece = 0; piece < entry.pieces.size(); ++piece) {
        if (entry.pieces[piece].layout)
            entry.laidOut.push_back(qsizetype(piece));
    }
    resetSums(entry);
    forgetDependents(entry, lineStart, first + qsizetype(cuts.size()) - 1);
    updateHeight(entry);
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
            setUnmeasured(entry, qsizetype(next));
            return;
        }
    }
}

qsizetype LineLayouts::pieceOf(const Line& entry, qsizetype column) const
{
    const auto after = std::upper_bound(entry.starts.begin(), entry.starts.end() - 1, column);
    return std::max<qsizetype>(after - entry.starts.begin() - 1, 0);
}

void LineLayouts::resetSums(Line& entry)
{
    const std::size_t pieces = entry.pieces.size();
    entry.widths.reset(pieces);
    entry.unmeasured.reset(pieces);
    entry.measuredWidth = 0;
    entry.measuredCharacters = 0;
    entry.unmeasuredCharacters = 0;
    entry.measuredFrom = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const auto place = std::size_t(visualPlace(entry, qsizetype(piece)));
        const qreal characters = qreal(entry.starts[piece + 1] - entry.starts[piece]);
        const PieceState& state = entry.pieces[piece];
        if (state.width >= 0) {
            entry.widths.add(place, state.width);
            entry.measuredWidth += state.width;
            entry.measuredCharacters += characters;
        } else {
            entry.unmeasured.add(place, characters);
            entry.unmeasuredCharacters += characters;
        }
    }
}

void LineLayouts::setUnmeasured(Line& entry, qsizetype piece)
{
    PieceState& state = entry.pieces[std::size_t(piece)];
    if (state.width >= 0) {
        const auto place = std::size_t(visualPlace(entry, piece));
        const qreal characters
            = qreal(entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)]);
        entry.widths.add(place, -state.width);
        entry.unmeasured.add(place, characters);
        entry.measuredWidth -= state.width;
        entry.measuredCharacters -= characters;
        entry.unmeasuredCharacters += characters;
        entry.measuredFrom = std::min(entry.measuredFrom, qsizetype(place));
    }
    state = PieceState();
}

void LineLayouts::setLayout(Line& entry, qsizetype piece, std::unique_ptr<QTextLayout> layout)
{
    PieceState& state = entry.pieces[std::size_t(piece)];
    if (!state.layout)
        entry.laidOut.push_back(piece);
    state.layout = std::move(layout);
}

void LineLayouts::dropLayouts(Line& entry, qsizetype first, qsizetype last)
{
    std::vector<qsizetype> kept;
    for (const qsizetype piece : entry.laidOut) {
        if (piece >= qsizetype(entry.pieces.size()))
            continue;
        PieceState& state = entry.pieces[std::size_t(piece)];
        if (piece >= first && piece <= last) {
            if (state.layout && std::find(kept.begin(), kept.end(), piece) == kept.end())
                kept.push_back(piece);
        } else {
            state.layout.reset();
        }
    }
    entry.laidOut = std::move(kept);
}

qreal LineLayouts::estimatedCharWidth(const Line& entry) const
{
    return entry.measuredCharacters > 0 ? entry.measuredWidth / entry.measuredCharacters
                                        : m_averageCharWidth;
}

qreal LineLayouts::pieceWidth(const Line& entry, qsizetype piece) const
{
    const qreal measured = entry.pieces[std::size_t(piece)].width;
    if (measured >= 0)
        return measured;
    return qreal(entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)])
        * estimatedCharWidth(entry);
}

qreal LineLayouts::widthOf(const Line& entry) const
{
    return entry.measuredWidth + entry.unmeasuredCharacters * estimatedCharWidth(entry);
}

qsizetype LineLayouts::visualPiece(const Line& entry, qsizetype visual) const
{
    if (!entry.visual.empty())
        return entry.visual[std::size_t(visual)];
    if (entry.direction == Qt::RightToLeft)
        return qsizetype(entry.pieces.size()) - 1 - visual;
    return visual;
}

qsizetype LineLayouts::visualPlace(const Line& entry, qsizetype piece) const
{
    if (!entry.visualPlace.empty())
        return entry.visualPlace[std::size_t(piece)];
    if (entry.direction == Qt::RightToLeft)
        return qsizetype(entry.pieces.size()) - 1 - piece;
    return piece;
}

qreal LineLayouts::leftOfPlace(const Line& entry, qsizetype place) const
{
    // Pieces stand from left to right in their visual order: a right-to-left line's first piece
    // at its right end, and in a line of mixed directions as the bidi levels order them.
    return entry.widths.before(std::size_t(place))
        + entry.unmeasured.before(std::size_t(place)) * estimatedCharWidth(entry);
}

qreal LineLayouts::pieceLeft(const Line& entry, qsizetype piece) const
{
    return leftOfPlace(entry, visualPlace(entry, piece));
}

qsizetype LineLayouts::placeAtX(const Line& entry, qreal x) const
{
    const std::vector<qreal>& widths = entry.widths.tree();
    const std::vector<qreal>& unmeasured = entry.unmeasured.tree();
    const std::size_t count = entry.pieces.size();
    const qreal perCharacter = estimatedCharWidth(entry);
    std::size_t step = 1;
    while (step * 2 <= count)
        step *= 2;
    std::size_t place = 0;
    qreal left = 0;
    for (; step > 0; step /= 2) {
        const std::size_t next = place + step;
        if (next > count)
            continue;
        const qreal reach = left + widths[next] + unmeasured[next] * perCharacter;
        if (reach <= x) {
            place = next;
            left = reach;
        }
    }
    return std::min<qsizetype>(qsizetype(place), qsizetype(count) - 1);
}

void LineLayouts::measureLeft(qsizetype lineNumber, Line& entry, qsizetype beforePlace, qreal right)
{
    if (entry.pieces.size() < 2)
        return;
    beforePlace = std::min<qsizetype>(beforePlace, qsizetype(entry.pieces.size()));
    for (qsizetype place = entry.measuredFrom; place < beforePlace; ++place) {
        const qsizetype piece = visualPiece(entry, place);
        PieceState& state = entry.pieces[std::size_t(piece)];
        if (state.width < 0) {
            if (m_budget <= 0 || leftOfPlace(entry, place) > right)
                return;
            const bool hadLayout = state.layout != nullptr;
            measure(lineNumber, entry, piece);
            m_budget -= entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)];
            // Measured for its width alone unless it is shown: piecesIn keeps what it draws.
            if (!hadLayout)
                entry.pieces[std::size_t(piece)].layout.reset();
        }
        if (place == entry.measuredFrom)
            entry.measuredFrom = place + 1;
    }
}

void LineLayouts::measureLeftOf(qsizetype lineNumber, Line& entry, qreal right)
{
    measureLeft(lineNumber, entry, qsizetype(entry.pieces.size()), right);
}

void LineLayouts::measureThrough(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    measureLeft(lineNumber, entry, visualPlace(entry, piece), UnboundedWidth * 1e9);
}

qreal LineLayouts::tabStop() const
{
    // The layout keeps the distance in 64ths of a pixel, and so does this.
    return std::round(m_option.tabStopDistance() * 64) / 64;
}

qreal LineLayouts::phaseOf(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    if (piece == 0 || entry.direction == Qt::RightToLeft || !entry.levels.empty())
        return 0;
    const qsizetype lineStart = m_lines.lineStart(lineNumber);
    if (m_text.at(lineStart + entry.starts[std::size_t(piece)] - 1) == u'\t')
        return 0;
    // The distance from the last tab stop passed: the pieces back to the last tab, measured.
    const qreal stop = tabStop();
    qreal x = 0;
    for (qsizetype before = piece - 1; before >= 0; --before) {
        measure(lineNumber, entry, before);
        const PieceState& state = entry.pieces[std::size_t(before)];
        if (state.holdsTab) {
            const QTextLayout& layout = layoutOf(lineNumber, entry, before);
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
    option.setTextDirection(pieceDirection(entry, piece));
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
    if (m_font.underline() || m_font.strikeOut() || m_font.overline()) {
        // Lines through the text run through the gaps of its tabs too, as they do where the
        // decoration is the text's format: the font's own reaches only the glyphs.
        QTextCharFormat decorated;
        decorated.setFontUnderline(m_font.underline());
        decorated.setFontStrikeOut(m_font.strikeOut());
        decorated.setFontOverline(m_font.overline());
        layout->setFormats({ { 0, int(length), decorated } });
    }
    layout->setCacheEnabled(true);
    layOutAsOneLine(*layout);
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
    setLayout(entry, piece, makeLayout(lineNumber, entry, piece, phase));
    PieceState& measured = entry.pieces[std::size_t(piece)];
    measured.width = measured.layout->lineAt(0).horizontalAdvance();
    measured.phase = phase;
    measured.holdsTab = holdsTab;
    const QTextLine laid = measured.layout->lineAt(0);
    measured.ascent = laid.ascent();
    measured.descent = laid.descent();
    const auto place = std::size_t(visualPlace(entry, piece));
    const auto characters = qreal(length);
    entry.widths.add(place, measured.width);
    entry.unmeasured.add(place, -characters);
    entry.measuredWidth += measured.width;
    entry.measuredCharacters += characters;
    entry.unmeasuredCharacters -= characters;
    updateHeight(entry);
    if (entry.unmeasuredCharacters <= 0)
        noteWidth(lineNumber, entry);
}

void LineLayouts::noteWidth(qsizetype lineNumber, const Line& entry)
{
    if (m_wideFrom <= 0 || entry.measuredWidth < m_wideFrom)
        return;
    const auto [found, added] = m_wideLines.try_emplace(lineNumber, entry.measuredWidth);
    if (!added && found->second != entry.measuredWidth) {
        found->second = entry.measuredWidth;
        m_widestRemembered = -1;
    } else if (m_widestRemembered >= 0) {
        m_widestRemembered = std::max(m_widestRemembered, entry.measuredWidth);
    }
}

const QTextLayout& LineLayouts::layoutOf(qsizetype lineNumber, Line& entry, qsizetype piece)
{
    PieceState& state = entry.pieces[std::size_t(piece)];
    if (state.width < 0)
        measure(lineNumber, entry, piece);
    else if (!state.layout)
        setLayout(entry, piece, makeLayout(lineNumber, entry, piece, state.phase));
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
    measureLeftOf(lineNumber, entry, left);
    const auto pieces = qsizetype(entry.pieces.size());
    std::vector<Piece> shown;
    if (pieces == 1) {
        shown.push_back(pieceFor(lineNumber, entry, 0));
        return shown;
    }
    // From the piece at the left edge rightwards; measuring one moves only those after it.
    qsizetype place = placeAtX(entry, left);
    qsizetype firstShown = -1;
    qsizetype lastShown = -1;
    for (; place < pieces; ++place) {
        const qsizetype piece = visualPiece(entry, place);
        if (entry.pieces[std::size_t(piece)].width < 0 && leftOfPlace(entry, place) <= right)
            measure(lineNumber, entry, piece);
        const qreal x = leftOfPlace(entry, place);
        if (x > right)
            break;
        if (x + pieceWidth(entry, piece) < left)
            continue;
        shown.push_back(pieceFor(lineNumber, entry, piece));
        firstShown = firstShown < 0 ? piece : std::min(firstShown, piece);
        lastShown = std::max(lastShown, piece);
    }
    if (shown.empty() && pieces > 0) {
        // Past the line's end: its rightmost piece still answers.
        const qsizetype last = rightmostPiece(entry);
        shown.push_back(pieceFor(lineNumber, entry, last));
        firstShown = lastShown = last;
    }
    // A long line keeps the layouts of what is seen and its neighbours only.
    dropLayouts(entry, firstShown - 1, lastShown + 1);
    return shown;
}

LineLayouts::Piece LineLayouts::pieceAt(qsizetype lineNumber, qsizetype column)
{
    Line& entry = line(lineNumber);
    qsizetype piece = pieceOf(entry, column);
    // Where a run of a deeper level starts, the caret stands at the end of what comes before
    // it, as in a layout of the whole line.
    if (!entry.levels.empty() && piece > 0 && column == entry.starts[std::size_t(piece)]
        && entry.levels[std::size_t(piece) - 1] < entry.levels[std::size_t(piece)])
        --piece;
    measureThrough(lineNumber, entry, piece);
    return pieceFor(lineNumber, entry, piece);
}

LineLayouts::Piece LineLayouts::pieceAtX(qsizetype lineNumber, qreal x)
{
    Line& entry = line(lineNumber);
    measureLeftOf(lineNumber, entry, x);
    qsizetype under = 0;
    // The piece under x by the widths known; measuring it may move it, so look again.
    for (int round = 0; round < 8; ++round) {
        under = x < 0 ? leftmostPiece(entry) : visualPiece(entry, placeAtX(entry, x));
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

qsizetype LineLayouts::measureSome(qsizetype lineNumber, qsizetype characters)
{
    Line& entry = line(lineNumber);
    const auto pieces = qsizetype(entry.pieces.size());
    qsizetype measured = 0;
    for (qsizetype place = entry.measuredFrom; place < pieces && measured < characters; ++place) {
        const qsizetype piece = visualPiece(entry, place);
        if (entry.pieces[std::size_t(piece)].width < 0) {
            const bool hadLayout = entry.pieces[std::size_t(piece)].layout != nullptr;
            measure(lineNumber, entry, piece);
            // Measured for its width alone: the layout goes unless the piece is on the screen.
            if (!hadLayout && pieces > 1)
                entry.pieces[std::size_t(piece)].layout.reset();
            measured += entry.starts[std::size_t(piece) + 1] - entry.starts[std::size_t(piece)];
        }
        if (place == entry.measuredFrom)
            entry.measuredFrom = place + 1;
    }
    return measured;
}

bool LineLayouts::isMeasured(qsizetype lineNumber)
{
    return line(lineNumber).unmeasuredCharacters <= 0;
}

qreal LineLayouts::lineWidth(qsizetype lineNumber)
{
    return widthOf(line(lineNumber));
}

bool LineLayouts::isWidthKnown(qsizetype lineNumber) const
{
    if (m_wideLines.count(lineNumber) > 0)
        return true;
    const auto found = m_cache.find(lineNumber);
    return found != m_cache.end() && found->second.unmeasuredCharacters <= 0;
}

qreal LineLayouts::widestKnown() const
{
    qreal widest = 0;
    for (const auto& [number, entry] : m_cache)
        widest = std::max(widest, widthOf(entry));
    if (m_widestRemembered < 0) {
        m_widestRemembered = 0;
        for (const auto& [number, width] : m_wideLines)
            m_widestRemembered = std::max(m_widestRemembered, width);
    }
    return std::max(widest, m_widestRemembered);
}

Qt::LayoutDirection LineLayouts::direction(qsizetype lineNumber)
{
    return line(lineNumber).direction;
}

} // namespace quillet
