#pragma once

#include <QString>
#include <QStringView>

namespace quillet {

// How a file separates its lines. The document itself always holds CR LF; a file that uses LF or
// CR alone keeps that convention when it is saved again.
enum class LineBreaks { CrLf, Lf, Cr };

// LF (or CR) when the text has at least one of that character and none of the other; anything else,
// CR LF or a mix of kinds, is CR LF, so its lone characters stay as they are.
LineBreaks lineBreaksOf(QStringView fileText);

// The file's text with each of its breaks as CR LF.
QString withCrLfBreaks(QString fileText, LineBreaks breaks);

// The document's text with each CR LF written as the file's break.
QString withFileBreaks(QString documentText, LineBreaks breaks);

} // namespace quillet
