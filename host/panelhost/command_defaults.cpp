/*
 * Default-constructs each command's options struct and copies the fields the command table shows
 * into the plain CommandDefaults, so a default is changed in its options struct and nowhere else.
 */
#include "command_defaults.h"

#include "bench/bench_command.h"
#include "check/check_options.h"
#include "diff/diff_command.h"
#include "live/live_command.h"
#include "preview/preview_command.h"
#include "preview/scenario_command.h"

CommandDefaults commandDefaults() {
    const PreviewOptions preview;
    const RunOptions run;
    const LiveOptions live;
    const DiffOptions diff;
    const CheckOptions check;
    const BenchOptions bench;
    CommandDefaults defaults;
    // These lists fill the fields by position: swapping two ints, such as check's two timeouts,
    // would compile and show wrong defaults.
    defaults.preview = {preview.passes, preview.scale, preview.routineTimeoutSeconds};
    defaults.run = {run.routineTimeoutSeconds, run.deadlineSeconds};
    defaults.live = {live.passesPerSecond, live.scale};
    defaults.diff = {diff.passes, diff.routineTimeoutSeconds};
    defaults.check = {check.seed, check.repeat, check.callTimeoutSeconds, check.timeoutSeconds, check.budgetMicroseconds};
    defaults.bench = {bench.samples, bench.batch, bench.hostX87ControlWord};
    defaults.mostDiffInputs = mostDiffInputs;
    return defaults;
}
