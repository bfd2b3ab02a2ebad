/*
 * Gives every caller of instance() the same BrokenTexts object, built on first call.
 */
#include "platform/text/brokentexts.h"

namespace quillet {

BrokenTexts& BrokenTexts::instance()
{
    static BrokenTexts texts;
    return texts;
}

} // namespace quillet
