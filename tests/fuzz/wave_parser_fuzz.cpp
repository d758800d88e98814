// libFuzzer harness for parseWave: any bytes, every combination of outputs.
// Whatever it hands back must lie inside the image, with what it covers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "wave_parser.h"

static void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "parseWave broke a promise: %s\n", promise);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    // Exactly sized, so AddressSanitizer reports a read even one byte past the image.
    const std::vector<uint8_t> copy(data, data + size);
    const uint8_t* image = copy.data();
    auto inside = [&](const void* at, uint64_t bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(at);
        return p && p >= image && p <= image + size && bytes <= uint64_t(image + size - p);
    };
    const void* firstFormat = nullptr;  // what a parse with every output asked found
    for (unsigned asks = 8; asks-- > 0;) {  // every output first
        const void* format = &copy;  // not null: a parse must reset every output it is given
        const void* samples = &copy;
        uint32_t count = 0xDEADBEEF;
        const int found = parseWave(image, uint32_t(size), asks & 1 ? &format : nullptr,
                                    asks & 2 ? &samples : nullptr, asks & 4 ? &count : nullptr);
        require(found == 0 || (found == 1 && asks != 0), "1 only when something was asked for and found");
        if (asks & 1) require(found ? inside(format, 14) : !format, "format record of 14 bytes in the image");
        if (asks & 2) require(found ? inside(samples, asks & 4 ? count : 0) : !samples, "samples in the image");
        if (asks & 4) require(found ? count <= size : count == 0, "byte count within the image");
        if (asks == 7 && found) firstFormat = format;
        if (asks == 1 && firstFormat) require(found && format == firstFormat, "the first fmt wins, whatever is asked");
    }
    return 0;
}
