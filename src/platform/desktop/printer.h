#pragma once

#include <QString>

namespace quillet {

// Why a print job could not be made, in words the user can act on.
struct PrinterFailure
{
    QString description;
};

// The printer as the program drives it: the font set property by property, the copies, the print
// position in twips, then text items and the end of the document, which sends the job. The text
// is laid out from the print position on: each line starts at the same left edge, long lines
// wrap within the page and new pages follow as needed.
//
// Any call may throw PrinterFailure; a job that failed sends nothing.
class Printer
{
public:
    virtual ~Printer() = default;

    virtual void setFontName(const QString& name) = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void setFontItalic(bool italic) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setFontStrikethru(bool strikethru) = 0;
    virtual void setFontUnderline(bool underline) = 0;
    virtual void setCopies(int copies) = 0;
    virtual void setCurrentX(double twips) = 0;
    virtual void setCurrentY(double twips) = 0;
    // Prints the text at the print position, followed by a line end.
    virtual void print(const QString& text) = 0;
    // Sends what was printed since the last end as one job.
    virtual void endDoc() = 0;
    // Drops what was printed since the last end; never fails.
    virtual void killDoc() = 0;
};

} // namespace quillet
