// Whole files read and written by UTF-8 path through the wide-character
// Windows calls; a failure comes back as the system's own message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input_limits.h"

// The system's message for a Windows error code, without the closing full stop
// ("The system cannot find the path specified").
std::string systemMessage(unsigned long errorCode);

// The whole file, read up to its kind's limit. False with the reason in *error
// when it cannot be read: the system's message, "it is a folder, not a file",
// or the limit it passes.
bool readFileBytes(const std::string& path, const FileLimit& limit, std::vector<uint8_t>* bytes, std::string* error);

// Creates or replaces the file. False with the system's message in *error.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Writes the bytes into a file just opened for writing (a Windows HANDLE) and
// closes it, whatever happens. False with the system's message in *error.
bool writeBytesAndClose(void* file, const std::vector<uint8_t>& bytes, std::string* error);
