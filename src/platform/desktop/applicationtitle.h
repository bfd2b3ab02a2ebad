#pragma once

#include <QString>

namespace quillet {

// The title a message box shows when it is given none.
inline QString applicationTitle()
{
    return QStringLiteral("Orv Quillet");
}

} // namespace quillet
