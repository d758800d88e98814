// Where live's snapshots go unless --out says: inside the build folder of the
// folder live runs in (a gauge's own, for the kit's `make live`), which
// `make clean` removes and .gitignore leaves out; made at the first snapshot.
// Apart and plain, so the command table builds natively with it.
#pragma once

constexpr char defaultLiveOut[] = "build/live";
