// Notices each sound a gauge plays through the machine's DirectSound: the
// module's DirectSoundCreate is pointed at one that creates the real device
// and hands the module a thin wrapper of it, whose sound buffers note every
// Play before passing it on. Everything else goes straight to DirectSound.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Points the module's import of DirectSoundCreate at the watching one; true
// when the module imports none. False with the reason when its import table
// cannot be changed.
bool watchSoundOf(HMODULE module, std::string* error);

// The plays since the last call, each as the file name of the module that
// created the buffer ("Brenlow.gau").
std::vector<std::string> takeSoundsPlayed();
