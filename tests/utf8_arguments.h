// A test program's arguments in UTF-8, read from the wide command line. The C
// runtime's argv holds them in the ANSI code page, which turns a letter it has
// no character for into another (a build in "My Gauges/brenløw quillet" under
// Wine); the stand-in host and panelhost take paths as UTF-8.
#pragma once

// Replaces argc and argv with the program's arguments in UTF-8, kept for the
// whole run; call it first in main, before GoogleTest takes its options out.
void useUtf8Arguments(int* argc, char*** argv);
