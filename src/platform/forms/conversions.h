#pragma once

// The conversions the program's logic was written against, one kind to a header: lenient and
// strict number reading with rounding, the clock's time and date texts, and twips.
#include "platform/forms/clocktexts.h"
#include "platform/forms/numbers.h"
#include "platform/forms/twips.h"
