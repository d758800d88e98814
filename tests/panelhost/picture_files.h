// The pictures the tests compare: a PNG the tool wrote, and a module's own
// bitmap resource decoded from its bytes (not through GDI, which the tool
// itself draws with).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};
std::string hex(Rgb colour);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows from the top
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False with the reason when the file is not a readable PNG.
bool loadPng(const std::string& path, Image* image, std::string* error);

// An 8-bit RT_BITMAP resource of a module file; false with the reason.
bool loadModuleBitmap(const std::string& modulePath, int id, Image* image, std::string* error);

// A module's resource bytes (e.g. the "WAV" resource GEAR_WARNING); empty when absent.
std::vector<uint8_t> moduleResource(const std::string& modulePath, const char* type, const char* name);
