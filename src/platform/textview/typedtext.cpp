#include "platform/textview/typedtext.h"

#include "platform/files/documentcodec.h"

#include <QKeyEvent>

namespace quillet {

bool carriesTypedText(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Joiners and direction marks are typed with Ctrl+Shift on some keyboards.
    if (first.category() == QChar::Other_Format)
        return true;
    // Ctrl and Ctrl+Shift make commands, and Alt without Ctrl is for access keys and menus even
    // when none answers; AltGr (Ctrl+Alt) still types.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)
        || (modifiers & Qt::AltModifier && !(modifiers & Qt::ControlModifier)))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
        || (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        || first == u'\t';
}

QString typedToDocumentText(const QString& typed)
{
    QString text;
    text.reserve(typed.size());
    const qsizetype size = typed.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = typed[i];
        switch (c.unicode()) {
        case u'\r':
            if (i + 1 < size && typed[i + 1] == u'\n')
                ++i;
            text.append(u"\r\n");
            break;
        case u'\n':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            text.append(u"\r\n");
            break;
        default:
            text.append(c);
        }
    }
    // Typed text is characters: what an input method hands over never saves as a stray byte.
    return withoutByteStandIns(std::move(text));
}

} // namespace quillet
