#pragma once

// A source of a files-level layer that reaches up into the forms and into X11: the layer include
// check must refuse both.
#include "platform/files/filenames.h"
#include "platform/forms/form.h"

#include <X11/Xlib.h>
