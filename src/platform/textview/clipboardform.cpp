#include "platform/textview/clipboardform.h"

#include "platform/files/documentcodec.h"

#include <QMimeData>

namespace quillet {

namespace {

// The characters as UTF-16, so that any text, lone surrogates included, comes back unchanged.
const QString DocumentTextFormat = QStringLiteral("application/x-orv-quillet-text");

} // namespace

QString toClipboardForm(const QString& documentText)
{
    QString text = withoutByteStandIns(documentText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString fromClipboardForm(const QString& given)
{
    // A byte of a file that is no UTF-8 is copied as the mark it shows as: pasted, it is that
    // character, never the byte.
    const QString clipboardText = withoutByteStandIns(given);
    const qsizetype breaks = clipboardText.count(u'\n');
    if (breaks == 0)
        return clipboardText;
    QString text;
    text.reserve(clipboardText.size() + breaks);
    QChar previous;
    for (const QChar c : clipboardText) {
        if (c == u'\n' && previous != u'\r')
            text.append(u'\r');
        text.append(c);
        previous = c;
    }
    return text;
}

QMimeData* newDocumentMimeData(const QString& documentText)
{
    auto* data = new QMimeData;
    data->setText(toClipboardForm(documentText));
    data->setData(DocumentTextFormat,
        QByteArray(reinterpret_cast<const char*>(documentText.utf16()),
            documentText.size() * qsizetype(sizeof(char16_t))));
    return data;
}

QString documentTextOf(const QMimeData& data)
{
    if (data.hasFormat(DocumentTextFormat)) {
        const QByteArray bytes = data.data(DocumentTextFormat);
        return withoutByteStandIns(QString(reinterpret_cast<const QChar*>(bytes.constData()),
            bytes.size() / qsizetype(sizeof(char16_t))));
    }
    return fromClipboardForm(data.text());
}

bool carriesDocumentText(const QMimeData& data)
{
    return data.hasFormat(DocumentTextFormat) || (data.hasText() && !data.text().isEmpty());
}

} // namespace quillet
