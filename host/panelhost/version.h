// panelhost --version: the release and the commit panelhost was built from.
#pragma once

// "commit HASH", or what is known of the sources when that is not; written at
// build time (cmake/write_source_commit.cmake).
extern const char panelhostBuiltFrom[];
// The release, "1.4.0", from CMakeLists.txt's project().
extern const char panelhostVersion[];

// Prints "panelhost VERSION, built from ..." on standard output; exitOk.
int showVersion();
