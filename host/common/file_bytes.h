// Whole files read and written by UTF-8 path through the wide-character
// Windows calls; a failure comes back as the system's own message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The system's message for a Windows error code, without the closing full stop
// ("The system cannot find the path specified").
std::string systemMessage(unsigned long errorCode);

// False with the system's message in *error when the file cannot be read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Creates or replaces the file. False with the system's message in *error.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
