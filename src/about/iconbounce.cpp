/*
 * Moves the top one Step per tick between Highest and Lowest, which takes 425 ticks each way.
 */
#include "iconbounce.h"

namespace quillet {

void IconBounce::tick()
{
    m_top += m_movingDown ? Step : -Step;
    if (m_top >= Lowest)
        m_movingDown = false;
    else if (m_top <= Highest)
        m_movingDown = true;
}

} // namespace quillet
