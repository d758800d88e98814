// The seven routines a gauge descriptor names. They are the same in every
// module: each hands the module's records (gauge_module.h) to the host.
#pragma once

#include "calling_convention.h"
#include <stdint.h>

uint32_t HOST_CALL onQuery();
void HOST_CALL onInstall(uint32_t parameter);
void HOST_CALL onInitialise();
void HOST_CALL onUpdate();
void HOST_CALL onRender(uint32_t parameter);
void HOST_CALL onDraw();
void HOST_CALL onKill();
