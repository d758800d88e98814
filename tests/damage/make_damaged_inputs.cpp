// Makes the mutation test's inputs: a seeded handful of damaged copies of
// the built modules, panel files and scenarios, and a manifest that says how
// each is to be run and what may come of it.
//
//   make_damaged_inputs Quillet.gau Brenlow.gau OUT_DIR SEED
//
// Each manifest line is COMMAND<TAB>FILE<TAB>OUTCOMES<TAB>WHAT: the
// panelhost command to run it with (preview or run), the file, the exit
// codes it may end with, and the damage in words. Damage aimed at a field
// the judgement covers may only be refused (4); a byte flipped anywhere may
// come to any documented end, so long as it is an end in words.
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "module_damage.h"
#include "stand_in/record_layout.h"
#include "utf8_arguments.h"

namespace {

namespace layout = recordLayout;

std::mt19937 generator;

uint32_t anyWord() { return static_cast<uint32_t>(generator()); }
size_t below(size_t count) { return count ? static_cast<size_t>(generator() % count) : 0; }

// An address no record may hold: in the headers' page, past the image, or null.
uint32_t outsideAddress(const ModuleBytes& m) {
    const uint32_t choices[] = {0, m.pe().imageBase + m.pe().sizeOfImage + static_cast<uint32_t>(below(1u << 20)),
                                static_cast<uint32_t>(below(m.pe().imageBase)), 0xFFFFFFF0u};
    return choices[below(4)];
}

struct ModuleDamageKind {
    const char* what;
    bool aimed;  // at a field the judgement covers: the module must be refused
    std::function<void(ModuleBytes&)> apply;
};

const std::vector<ModuleDamageKind>& moduleDamages() {
    static const std::vector<ModuleDamageKind> kinds = {
        {"cut short", true, [](ModuleBytes& m) { m.truncate(64 + below(m.bytes().size() - 64)); }},
        {"a text length past the limit", true,
         [](ModuleBytes& m) {
             const size_t texts = m.gauge().textElements().size();
             m.putField(m.text(below(texts)).address, layout::textMaximumLength, 4097 + anyWord() % 0xFFFFEFFFu);
         }},
        {"a routine that is no code", true,
         [](ModuleBytes& m) {
             const uint32_t data = m.pe().imageBase + m.pe().exportRva("Linkage");
             m.putField(m.gauge().address, layout::descriptorRoutines + 4 * static_cast<uint32_t>(below(7)),
                        below(2) ? 0 : data);
         }},
        {"a record pointer out of the image", true,
         [](ModuleBytes& m) {
             const uint32_t fields[] = {layout::descriptorName, layout::descriptorElements};
             if (below(2))
                 m.putField(m.gauge().address, fields[below(2)], outsideAddress(m) | 1);
             else
                 m.putField(m.bitmap().address, layout::elementChildren, outsideAddress(m) | 1);
         }},
        {"a face bitmap larger than its data", true,
         [](ModuleBytes& m) {
             const int64_t face = m.resourceOffset(pe::resourceBitmap, static_cast<uint32_t>(m.bitmap().resource));
             m.putWord(static_cast<uint64_t>(face) + 4 + 4 * below(2), 5000 + anyWord() % 100000);
         }},
        {"a section's data past the end of the file", true,
         [](ModuleBytes& m) {
             // Its size or (when it has data at all) its place in the file.
             const size_t section = below(m.pe().sections.size());
             const uint32_t field = m.pe().sections[section].rawSize && below(2) ? 20 : 16;
             m.putWord(m.sectionHeaderOffset(section) + field,
                       static_cast<uint32_t>(m.bytes().size()) + 1 + anyWord() % 0x10000000u);
         }},
        {"an element placed far off the panel", true,
         [](ModuleBytes& m) {
             const WalkedElement& element = m.gauge().elements[below(m.gauge().elements.size())];
             m.putField(element.address, below(2) ? layout::elementX : layout::elementY,
                        below(2) ? 0x7FFFFFF0u - static_cast<uint32_t>(below(1000)) : 0x80000000u + 5000);
         }},
        {"bytes flipped anywhere", false,
         [](ModuleBytes& m) {
             for (size_t flips = 1 + below(4); flips--;) {
                 const uint64_t at = below(m.bytes().size());
                 m.putByte(at, static_cast<uint8_t>(m.bytes()[at] ^ (1u << below(8))));
             }
         }},
        {"a word of the records replaced", false,
         [](ModuleBytes& m) {
             const uint32_t address = m.gauge().address + 4 * static_cast<uint32_t>(below(layout::descriptorSize / 4));
             m.putField(address, 0, anyWord());
         }},
    };
    return kinds;
}

// Damage done to a text file's bytes.
std::string damagedText(std::string text) {
    const char odd[] = {'\0', '\r', '\n', '"', '=', '!', ',', '#', '[', '\xFF'};
    switch (below(5)) {
        case 0:  // a byte replaced by an odd one
            text[below(text.size())] = odd[below(sizeof odd)];
            break;
        case 1:  // cut short
            text.resize(below(text.size()));
            break;
        case 2:  // a huge number in place of a digit
            for (size_t at = below(text.size()); at < text.size(); ++at)
                if (text[at] >= '0' && text[at] <= '9') {
                    text.replace(at, 1, "99999999999999999999");
                    break;
                }
            break;
        case 3:  // a line twice
            text += text.substr(text.find('\n') + 1);
            break;
        default:  // a byte-order mark, of UTF-8 or of UTF-16
            text.insert(0, below(2) ? "\xEF\xBB\xBF" : std::string("\xFF\xFE", 2));
            break;
    }
    return text;
}

std::string writeText(const std::string& path, const std::string& text) {
    std::string error;
    writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()), &error);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    useUtf8Arguments(&argc, &argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s Quillet.gau Brenlow.gau OUT_DIR SEED\n", argv[0]);
        return 2;
    }
    const std::string modules[] = {argv[1], argv[2]};
    const std::string out = argv[3];
    generator.seed(static_cast<uint32_t>(std::stoul(argv[4])));
    std::string manifest;
    auto note = [&](const char* command, const std::string& file, const char* outcomes, const std::string& what) {
        manifest += std::string(command) + "\t" + file + "\t" + outcomes + "\t" + what + "\n";
    };

    // The panels and scenarios name the undamaged modules, copied beside them.
    for (const std::string& module : modules) {
        ModuleBytes copy(module);
        copy.write(out + "/" + module.substr(module.find_last_of("/\\") + 1));
    }
    const std::vector<ModuleDamageKind>& kinds = moduleDamages();
    for (int i = 0; i < 10; ++i) {
        ModuleBytes module(modules[below(2)]);
        if (!module.ok()) {
            std::fprintf(stderr, "make_damaged_inputs: %s\n", module.why().c_str());
            return 1;
        }
        // Each aimed kind once before any comes twice, then any at all.
        const ModuleDamageKind& kind = kinds[i < static_cast<int>(kinds.size()) ? i : below(kinds.size())];
        kind.apply(module);
        const std::string path = module.write(out + "/Damaged" + std::to_string(i + 1) + ".gau");
        note("preview", path, kind.aimed ? "4" : "0 1 4", kind.what);
    }
    const std::string panel = "[Window00]\ngauge00=Brenlow!Brenlow, 0, 0\ngauge01=Quillet!Tavrin, 140, 28\n";
    const std::string scenario =
        "title Damaged\ngauge Quillet\nname 318 \"trim\"\nset 318 2816\npasses 2\nsnapshot twelve \"Caption\"\n"
        "click 50 15\nexpect event 0x000100E6 0\nexpect Tavrin 1 text \" 14\"\nwait 0.1\n";
    for (int i = 0; i < 4; ++i) {
        note("preview", writeText(out + "/damaged" + std::to_string(i + 1) + ".cfg", damagedText(panel)), "0 3 4",
             "a damaged panel file");
        note("run", writeText(out + "/damaged" + std::to_string(i + 1) + ".txt", damagedText(scenario)), "0 3 4 6",
             "a damaged scenario");
    }
    writeText(out + "/manifest.txt", manifest);
    return 0;
}
