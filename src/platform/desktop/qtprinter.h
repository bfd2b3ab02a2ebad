#pragma once

#include "platform/desktop/printer.h"

#include <QFont>
#include <QList>

#include <memory>
#include <optional>

class QPainter;
class QPrinter;

namespace quillet {

// The system's printer (or the PDF file the print dialog chose) behind the printer interface.
// Items are kept until the document ends and are then laid out and painted as one job: every line
// from the left edge of the first print position, long lines wrapped within a right margin of the
// same width, new pages below a bottom margin as high as the top one.
class QtPrinter : public Printer
{
public:
    QtPrinter();
    ~QtPrinter() override;

    // The device the print dialog sets up.
    QPrinter& device() { return *m_printer; }

    void setFontName(const QString& name) override;
    void setFontBold(bool bold) override;
    void setFontItalic(bool italic) override;
    void setFontSize(double points) override;
    void setFontStrikethru(bool strikethru) override;
    void setFontUnderline(bool underline) override;
    void setCopies(int copies) override;
    void setCurrentX(double twips) override;
    void setCurrentY(double twips) override;
    void print(const QString& text) override;
    void endDoc() override;
    void killDoc() override;

private:
    struct Item
    {
        QString text;
        QFont font;
        std::optional<double> x; // twips; none continues at the left edge of the previous item
        std::optional<double> y; // twips; none continues below the previous item
    };

    void paintItems(QPainter& painter, const QList<Item>& items);
    QString beginFailure() const;

    std::unique_ptr<QPrinter> m_printer;
    QFont m_font;
    int m_copies = 1;
    std::optional<double> m_x;
    std::optional<double> m_y;
    QList<Item> m_items;
};

} // namespace quillet
