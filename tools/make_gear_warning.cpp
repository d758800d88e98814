// Placeholder: 28380 samples of silence in the right RIFF layout until the horn is made.
#include <cstdio>
#include <vector>

#include "bitmap_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<uint8_t> wave;
    auto tag = [&](const char* t) { wave.insert(wave.end(), t, t + 4); };
    tag("RIFF");
    putLittleEndian(wave, 56864, 4);
    tag("WAVE");
    tag("fmt ");
    putLittleEndian(wave, 16, 4);
    putLittleEndian(wave, 1, 2);
    putLittleEndian(wave, 1, 2);
    putLittleEndian(wave, 22050, 4);
    putLittleEndian(wave, 44100, 4);
    putLittleEndian(wave, 2, 2);
    putLittleEndian(wave, 16, 2);
    tag("data");
    putLittleEndian(wave, 56760, 4);
    wave.insert(wave.end(), 56760, 0);
    tag("smpl");
    putLittleEndian(wave, 60, 4);
    wave.insert(wave.end(), 60, 0);
    return writeFile(argv[1], wave) ? 0 : 1;
}
