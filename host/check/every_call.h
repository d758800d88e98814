// Every routine, text callback and mouse handler of a gauge called, as the
// checks of what a call hands back call them: install and initialise, a pass
// and a query for each hostile value, each callback with values of its own,
// each handler twice, then the kill. How many calls that made.
#pragma once

#include "harness/gauge_session.h"

int callEveryRoutine(GaugeSession& session, SessionGauge& gauge);
