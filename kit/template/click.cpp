#include "gauge.h"

#include "frame/import_table.h"

// A click on the readout sends the simulator the gauge's event. The host's
// two arguments (where and how the mouse was used) are not needed here.
uint32_t HOST_CALL sendClickEvent(uint32_t, uint32_t) {
    currentHostServices()->sendEvent(clickEvent, 0);
    return 0;
}
