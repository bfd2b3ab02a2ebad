// The window's side of a document whose mapped file another program shortened or rewrote while
// it was open.
#include "quillet.h"

#include "document/brokentext.h"
#include "platform/desktop/services.h"
#include "platform/forms/busycursor.h"
#include "platform/textview/textbox.h"

namespace quillet {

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
        dropUndo(m_state);
        m_state.Dirty = true;
    }
    const QString question
        = QStringLiteral("%1 was changed or shortened by another program while Orv Quillet had it "
                         "open, so part of it could no longer be read. The document keeps the "
                         "text read before that point and your changes; the rest of the file is "
                         "not in it. Do you want to save the document as a new file?")
              .arg(content.original()->fileName());
    if (m_services.messageBox(question, MessageButtons::YesNo | MessageButtons::Exclamation,
            QStringLiteral("Orv Quillet"))
        == MessageResult::Yes)
        Save_As_Click();
}

} // namespace quillet
