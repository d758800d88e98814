// SHA-256 of a byte string, for the hash a report page's policy allows its own script by.
#pragma once

#include <array>
#include <cstdint>
#include <string>

std::array<uint8_t, 32> sha256(const std::string& bytes);
