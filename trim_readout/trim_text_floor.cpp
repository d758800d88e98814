// The floor of the trim readout, for panelhost bench: the callback cut down to
// the "%3d" write that any readout of this element makes, with no conversion.
// The bench weighs the real callback's cost against this one's.
#include "trim_readout.h"

#include <windows.h>

double HOST_CALL trimTextCallback(double) {
    wsprintfA(readoutElement.textBuffer, "%3d", 0);
    return 0.0;
}
