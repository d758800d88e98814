// libFuzzer harness for a module file read as every command reads it before
// anything runs it: the PE reader (the file, and the image a loader would
// map from it), the record walk and the judgement. Any bytes: nothing may
// read outside them, and a module judged sound must be one whose records the
// host can follow wholly inside its image.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/input_limits.h"
#include "fuzz_promise.h"
#include "stand_in/module_image.h"
#include "stand_in/module_judgement.h"
#include "stand_in/pe_image.h"
#include "stand_in/record_layout.h"
#include "stand_in/record_walk.h"

namespace {

// The DLLs of the frame's modules, each taken to export whatever is asked of it.
class FrameImports : public ImportResolver {
public:
    std::string missing(const PeImportedDll& dll) const override {
        for (const char* known : {"KERNEL32.dll", "USER32.dll", "DSOUND.dll"})
            if (sameDllName(dll.name, known)) return std::string();
        return "it needs " + dll.name + ", a DLL this machine does not have";
    }
};

// The image a loader would map: the headers and each section's raw data at its address, zeros elsewhere.
std::vector<uint8_t> mappedImage(const PeImage& file, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> image(file.sizeOfImage);
    std::memcpy(image.data(), bytes.data(), std::min<uint64_t>({file.sizeOfHeaders, bytes.size(), image.size()}));
    for (const PeSection& section : file.sections) {
        const uint64_t length = std::min<uint64_t>(section.rawSize, section.span());
        if (section.rawOffset + length <= bytes.size() && section.virtualAddress + length <= image.size())
            std::memcpy(image.data() + section.virtualAddress, bytes.data() + section.rawOffset, length);
    }
    return image;
}

void walkEverything(const ModuleImage& image, uint32_t linkage) {
    const ModuleRecords records = walkRecords(image, linkage);
    for (const WalkedGauge& gauge : records.gauges) {
        require(image.contains(gauge.address, recordLayout::descriptorSize), "a walked descriptor lies in the image");
        for (const WalkedElement& element : gauge.elements) {
            require(image.contains(element.address, recordLayout::commonSize), "a walked element lies in the image");
            require(element.parent < static_cast<int>(gauge.elements.size()), "an element's parent is one of them");
            walkFailureList(image, element.failures);
        }
        walkMouseRegions(image, gauge.elementList, gauge.name);
    }
    require(records.gauges.size() <= walkLimits::gauges, "no more gauges than the walk's limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly sized, so AddressSanitizer reports a read even one byte past the file.
    const std::vector<uint8_t> bytes(data, data + size);
    PeImage file;
    std::string error;
    if (!file.readFile(bytes, &error)) {
        require(!error.empty(), "a file that is no module says why");
        return 0;
    }
    const FrameImports imports;
    const ModuleJudgement judgement = judgeModule(file, "Fuzzed.gau", &imports);
    for (const ModuleDamage& damage : judgement.damages)
        require(!damage.words.empty() && damage.words.find('\0') == std::string::npos, "every damage is said in words");
    require(judgement.refusal(DamageRefused::any).empty() == judgement.damages.empty(), "any damage refuses the module");

    const uint32_t linkage = file.imageBase + file.exportRva("Linkage");
    const ModuleImage atPreferredBase(file, file.imageBase, "Fuzzed.gau");
    walkEverything(atPreferredBase, linkage);
    walkImportTable(atPreferredBase, file.imageBase + file.exportRva("ImportTable"));

    if (judgement.damages.empty()) {
        // What a host then follows lies in the image, and what it sizes by the records is within the limits.
        const ModuleRecords records = walkRecords(atPreferredBase, linkage);
        require(records.problems.empty() && !records.gauges.empty(), "a sound module's records can all be followed");
        for (const WalkedGauge& gauge : records.gauges) {
            for (uint32_t routine : gauge.routines) require(atPreferredBase.executable(routine), "its routines are code");
            for (const WalkedElement& element : gauge.elements) {
                const uint32_t bytesOfIt = element.isText() ? recordLayout::textSize : recordLayout::bitmapSize;
                require(atPreferredBase.contains(element.address, bytesOfIt), "each element lies wholly in the image");
                if (element.isText())
                    require(element.maximumTextLength <= longestElementText && atPreferredBase.executable(element.callback),
                            "its text elements ask for a bounded buffer and have code for a callback");
            }
        }
        require(file.sizeOfImage <= moduleFileLimit.bytes, "a sound module's image is within the limit");
    }

    // The image as a loader would map it, read in place, as the tools read a
    // loaded module: only for a file a loader would map, which the judgement
    // finds nothing wrong with at the loader's level.
    bool loaderWouldMap = file.sizeOfImage >= 4096 && file.sizeOfImage <= (16u << 20);
    for (const ModuleDamage& damage : judgement.damages) loaderWouldMap &= damage.foundIn != DamageFoundIn::loader;
    if (loaderWouldMap) {
        const std::vector<uint8_t> image = mappedImage(file, bytes);
        PeImage mapped;
        if (mapped.readMapped(image.data(), &error)) {
            const ModuleImage loaded(mapped, file.imageBase, "Fuzzed.gau");
            walkEverything(loaded, file.imageBase + mapped.exportRva("Linkage"));
        }
    }
    return 0;
}
