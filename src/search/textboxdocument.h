#pragma once

#include "searchdocument.h"

namespace quillet {

class TextBox;

// The main window's text box as the document the search commands work on.
class TextBoxDocument : public SearchDocument
{
public:
    explicit TextBoxDocument(TextBox& text);

    qsizetype length() const override;
    QString text() const override;
    PieceText content() const override;
    qsizetype selStart() const override;
    QString selText() const override;
    void select(qsizetype start, qsizetype length) override;
    void setSelText(const QString& text) override;

private:
    TextBox& m_text;
};

} // namespace quillet
