// run --approve in a confined run: panelhost may not write beside the
// scenario, so it writes the approved scenario into the run's own folder and
// the sandbox, outside the confinement, puts it in the scenario's place once
// the run has ended with 0. What the run wrote is the gauge's process's, so
// it is taken only if it differs from the scenario as it was in expectation
// lines alone.
#pragma once

#include <string>

// The file's bytes, or false when it is not a file (a link is not followed).
bool readWholeFile(const std::string& path, std::string* bytes);

// Puts `approvedPath`'s bytes in place of `scenario`, which must still hold
// `before`; "" when done, else why nothing was changed.
std::string putApprovedScenarioInPlace(const std::string& scenario, const std::string& before,
                                       const std::string& approvedPath);
