// A Windows module that is no gauge: it exports a routine of its own but
// neither Linkage nor ImportTable, so panelhost must refuse it by name.
extern "C" __declspec(dllexport) int notAGauge() { return 0; }
