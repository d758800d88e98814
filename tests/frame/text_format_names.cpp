// frame/text_format.h writes Win32's font weights and DrawText flags out by
// hand, so that a module's records need no <windows.h>; here each name is held
// to the value <windows.h> gives it, at compile time.
#include <windows.h>

#include "frame/text_format.h"

static_assert(fontWeightThin == FW_THIN);
static_assert(fontWeightExtraLight == FW_EXTRALIGHT);
static_assert(fontWeightLight == FW_LIGHT);
static_assert(fontWeightNormal == FW_NORMAL);
static_assert(fontWeightMedium == FW_MEDIUM);
static_assert(fontWeightSemiBold == FW_SEMIBOLD);
static_assert(fontWeightBold == FW_BOLD);
static_assert(fontWeightExtraBold == FW_EXTRABOLD);
static_assert(fontWeightHeavy == FW_HEAVY);

static_assert(textAlignLeft == DT_LEFT);
static_assert(textAlignCentre == DT_CENTER);
static_assert(textAlignRight == DT_RIGHT);
static_assert(textAlignTop == DT_TOP);
static_assert(textAlignMiddle == DT_VCENTER);
static_assert(textAlignBottom == DT_BOTTOM);
static_assert(textSingleLine == DT_SINGLELINE);
