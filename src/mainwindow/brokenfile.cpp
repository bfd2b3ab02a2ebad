// A document whose mapped file another program shortened or rewrote while it was open.
#include "brokenfile.h"

#include "quillet.h"

#include "platform/desktop/services.h"
#include "platform/forms/busycursor.h"
#include "platform/textview/textbox.h"

#include <utility>
#include <vector>

namespace quillet {

namespace {

// The document's ranges that come from the broken part of its file, in order.
std::vector<std::pair<qsizetype, qsizetype>> brokenRanges(const PieceText& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    if (!text.original() || !text.original()->isBroken())
        return ranges;
    const qsizetype intact = text.original()->intactLength();
    qsizetype at = 0;
    text.forEachSpan([&](const PieceText::Span& span) {
        if (span.inOriginal && span.start + span.length > intact) {
            const qsizetype from = std::max(span.start, intact);
            ranges.emplace_back(at + from - span.start, span.start + span.length - from);
        }
        at += span.length;
    });
    return ranges;
}

} // namespace

bool holdsBrokenText(const PieceText& text)
{
    return !brokenRanges(text).empty();
}

PieceText intactPart(const PieceText& text)
{
    PieceText intact = text;
    const auto ranges = brokenRanges(text);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        intact.replace(range->first, range->second, {});
    return intact;
}

void Quillet::keepIntactText()
{
    const PieceText content = m_text1->content();
    if (!content.original() || !content.original()->isBroken())
        return;
    {
        const BusyCursor busy;
        content.original()->checkIntact();
    }
    const bool dropsText = holdsBrokenText(content);
    const bool firstNotice = content.original()->takeBrokenNotice();
    if (!dropsText && !firstNotice)
        return;
    if (dropsText) {
        m_text1->setText(intactPart(content));
        // The undo snapshots may hold the part that is gone.
        m_state.UndoReady = false;
        m_state.UndoBefore = PieceText();
        m_state.UndoAfter = PieceText();
        m_state.Dirty = true;
    }
    const QString question
        = QStringLiteral("%1 was changed or shortened by another program while Orv Quillet had it "
                         "open, so part of it could no longer be read. The document keeps the "
                         "text read before that point and your changes; the rest of the file is "
                         "not in it. Do you want to save the document as a new file?")
              .arg(content.original()->mappedFileName());
    if (m_services.messageBox(question, MessageButtons::YesNo | MessageButtons::Exclamation,
            QStringLiteral("Orv Quillet"))
        == MessageResult::Yes)
        Save_As_Click();
}

} // namespace quillet
