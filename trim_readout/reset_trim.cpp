#include "trim_readout.h"

#include "frame/import_table.h"

// A click on the readout asks the simulator to centre the trim; the new value
// reaches the readout the usual way, through the next refresh.
uint32_t HOST_CALL resetTrim(uint32_t, uint32_t) {
    currentHostServices()->sendEvent(trimResetEvent, 0);
    return 0;
}
