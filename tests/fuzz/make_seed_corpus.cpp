// Writes the fuzzer's seed images, one file each, into a directory:
//   make_seed_corpus tests/fuzz/corpus
// Small, hand-picked shapes of RIFF/WAVE file that lead the fuzzer to each
// branch of the chunk walk; the real warning sound is added at run time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void putU32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}
void putTag(Bytes& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// A chunk with `size` body bytes and its pad byte. "fmt " bodies hold mono
// 16-bit PCM at 22050 samples per second; other bodies a ramp.
Bytes chunk(const char* id, uint32_t size) {
    Bytes bytes;
    putTag(bytes, id);
    putU32(bytes, size);
    const uint8_t pcm[16] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
    const bool isFormat = std::string(id, 4) == "fmt ";
    for (uint32_t i = 0; i < size; ++i) bytes.push_back(isFormat && i < 16 ? pcm[i] : uint8_t(i * 37));
    if (size & 1) bytes.push_back(0);
    return bytes;
}
// A header only, its size free to disagree with what follows.
Bytes header(const char* id, uint32_t size) {
    Bytes bytes;
    putTag(bytes, id);
    putU32(bytes, size);
    return bytes;
}

const uint32_t fitting = 0;  // RIFF size: whatever the chunks take

Bytes riff(std::vector<Bytes> chunks, uint32_t riffSize = fitting, const char* form = "WAVE") {
    Bytes body;
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes image;
    putTag(image, "RIFF");
    putU32(image, riffSize == fitting ? uint32_t(4 + body.size()) : riffSize);
    putTag(image, form);
    image.insert(image.end(), body.begin(), body.end());
    return image;
}
Bytes cut(Bytes image, size_t bytes) {
    image.resize(bytes);
    return image;
}

bool write(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const Bytes plain = riff({chunk("fmt ", 16), chunk("data", 64), chunk("smpl", 60)});
    const struct {
        const char* name;
        Bytes image;
    } seeds[] = {
        {"plain.wav", plain},
        {"data_first.wav", riff({chunk("data", 64), chunk("fmt ", 16)})},
        {"odd_chunk.wav", riff({chunk("fmt ", 16), chunk("LIST", 3), chunk("data", 9)})},
        {"short_fmt_first.wav", riff({chunk("fmt ", 12), chunk("fmt ", 16), chunk("data", 64)})},
        {"second_fmt.wav", riff({chunk("fmt ", 18), chunk("fmt ", 12), chunk("data", 64)})},
        {"empty_data_before_fmt.wav", riff({chunk("data", 0), chunk("fmt ", 16), chunk("data", 64)})},
        {"empty_data_after_fmt.wav", riff({chunk("fmt ", 16), chunk("data", 0)})},
        {"no_data.wav", riff({chunk("fmt ", 16), chunk("JUNK", 8)})},
        {"no_fmt.wav", riff({chunk("JUNK", 8), chunk("data", 64)})},
        {"riff_size_4.wav", riff({chunk("fmt ", 16), chunk("data", 64)}, 4)},
        {"riff_size_short.wav", riff({chunk("fmt ", 16), chunk("data", 64)}, 29)},
        {"riff_size_huge.wav", riff({chunk("data", 64), chunk("fmt ", 16)}, 0xFFFFFFFF)},
        {"not_wave.wav", riff({chunk("fmt ", 16), chunk("data", 64)}, fitting, "AVI ")},
        {"cut_in_data.wav", cut(plain, 60)},
        {"cut_in_header.wav", cut(plain, 40)},
        {"size_wraps_to_start.wav", riff({header("JUNK", 0xFFFFFFF8), chunk("fmt ", 16), chunk("data", 64)}, 0xFFFFFFFF)},
        {"size_wraps_to_body.wav", riff({header("JUNK", 0xFFFFFFFF), chunk("fmt ", 16), chunk("data", 64)})},
        {"data_size_huge.wav", riff({chunk("fmt ", 16), header("data", 0xFFFFFFFF), chunk("JUNK", 8)})},
    };
    for (const auto& seed : seeds) {
        if (!write(std::string(argv[1]) + "/" + seed.name, seed.image)) {
            std::fprintf(stderr, "cannot write %s/%s\n", argv[1], seed.name);
            return 1;
        }
    }
    return 0;
}
