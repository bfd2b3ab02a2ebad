#pragma once

#include <QString>
#include <QStringView>

namespace quillet {

// The character the view shows for `c`: itself, or a visible stand-in for a character that would
// otherwise break the line or vanish (a lone CR or LF, the Unicode line and paragraph separators,
// NUL, and the noncharacters that layout code keeps for itself).
QChar displayStandIn(QChar c);

// Each character of `text` as displayStandIn() shows it, and each byte stand-in of a file that is
// no UTF-8 (documentcodec.h) as a replacement mark, one unit for one.
void showStandIns(QString& text);

// A text as the view shows it: each CR LF as one LF, every other character as showStandIns().
QString toDisplayForm(QStringView text);

} // namespace quillet
