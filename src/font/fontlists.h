#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace quillet {

// The font dialog's fixed choices. The faces are offered whether or not they are installed.
const QStringList& fontFaces();

struct FontStyle
{
    QString name;
    bool bold;
    bool italic;
};
const std::array<FontStyle, 4>& fontStyles();

const std::array<int, 16>& fontSizes();
// The size's position in the size list, -1 when it is not offered.
int fontSizeIndex(int size);

} // namespace quillet
