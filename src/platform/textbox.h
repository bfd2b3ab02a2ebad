#pragma once

#include "piecetext.h"

#include <QPlainTextEdit>

namespace quillet {

// The document's text box. Its text counts a line break as CR LF, two characters, in every length
// and offset, and a change signal fires synchronously inside each change, once, and only when the
// content really changed.
//
// The text itself lives in a piece table in its CR LF form; the widget's document is a view of it.
// Characters the view cannot hold as themselves (a lone CR or LF, the Unicode line and paragraph
// separators, the view's own frame markers, NUL) are shown as visible stand-ins while the text
// keeps the real character, so a file comes back byte for byte.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    const PieceText& content() const { return m_text; }
    QString text() const { return m_text.toString(); }
    qsizetype length() const { return m_text.length(); }
    void setText(const QString& text);
    void setText(const PieceText& text);

    qsizetype selStart() const;
    qsizetype selLength() const;
    QString selText() const;
    void setSelStart(qsizetype start);
    void setSelLength(qsizetype length);
    void setSelText(const QString& text);
    // Selects [start, start + length) with the caret at the end, as the two setters in turn do.
    void select(qsizetype start, qsizetype length);
    // Replaces `count` characters at `start` with `text` as one change and puts the caret after
    // them. Unlike a selection, the range may begin or end between the CR and the LF of a break.
    void replace(qsizetype start, qsizetype count, const QString& text);

    // Offsets between the text (CR LF counting two) and the view's document (a line break is one).
    qsizetype toTextOffset(int documentPosition) const;
    int toDocumentPosition(qsizetype textOffset) const;

    // The form the view's document shows a text in.
    static QString toDisplayForm(QStringView text);

signals:
    void changed();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void showWholeText();
    void rejoinLineBreak(qsizetype first);
    qsizetype textUnitsSpanning(qsizetype textOffset, int documentChars) const;

    PieceText m_text;
    bool m_applying = false;
};

} // namespace quillet
