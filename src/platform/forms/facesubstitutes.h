#pragma once

#include <QFont>
#include <QString>

#include <vector>

namespace quillet {

// A face the program offers by name, and the free face the font system draws in its place when the
// named one is not installed.
struct FaceSubstitute
{
    QString face;
    QString family;
};

const std::vector<FaceSubstitute>& faceSubstitutes();

// Registers the look-alikes that live outside the font system's own folders and names every
// substitute to it. Runs once; later calls do nothing. A face still asks for its own name first,
// so an installed original wins, and a font reports the name it was given, not the substitute's.
void installFaceSubstitutes();

// The face the forms' controls draw in unless they name one: the classic 8-point dialog sans
// serif, drawn by its metric twin, so the captions fit the design sizes of their controls.
QFont formFont();

} // namespace quillet
