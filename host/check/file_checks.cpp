// The module as a file, read without loading it.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "checks.h"
#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/text_format.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/machine_imports.h"
#include "stand_in/pe_image.h"
#include "windows_9x_functions.h"

namespace {

// Each check reads the file afresh through here, so none depends on another having run. An
// unreadable file becomes a failure of the calling check, which must then return at once.
bool readLayout(const CheckOptions& options, CheckReport& report, PeFile* file) {
    std::string error;
    if (readPeFile(options.modulePath, file, &error)) return true;
    report.fail(error);
    return false;
}

// The cast comes first because tolower is undefined for negative values other than EOF, and a char
// above 0x7F is negative where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Subtracting one flips the lowest set bit and all below it: 4096 & 4095 is 0, while 4608 & 4607
// leaves 4096. Zero would pass that test, so it is ruled out first.
bool powerOfTwo(uint32_t value) { return value && !(value & (value - 1)); }

}  // namespace

void checkFileFormat(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    const ModuleKind kind = moduleKindOf(layout);
    if (!kind.x86) report.fail("machine " + hexNumber(layout.machine) + ", not 32-bit x86 (" + hexNumber(pe::machineI386) + ")");
    if (!kind.dll) report.fail("the file is marked as a program, not a DLL");
    if (layout.characteristics & pe::fileRelocationsStripped) report.fail("the file is marked as having its relocations stripped");
    if (!(layout.characteristics & pe::file32BitMachine)) report.warn("the file is not marked as a 32-bit machine image");

    const uint32_t fileAlignment = layout.fileAlignment, sectionAlignment = layout.sectionAlignment;
    if (!powerOfTwo(fileAlignment) || fileAlignment < 512 || fileAlignment > 65536)
        report.fail("file alignment " + std::to_string(fileAlignment) +
                    ": the format allows a power of two from 512 to 65536, and older loaders refuse anything else");
    // The later branches rely on the earlier ones. With 512 in the file, a section alignment of
    // 4096 passes, 1024 fails because it is below a page yet differs from 512, and 512 itself only
    // draws the warning.
    if (!powerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment)
        report.fail("section alignment " + std::to_string(sectionAlignment) + " is not a power of two at least the file alignment");
    else if (sectionAlignment < 4096 && sectionAlignment != fileAlignment)
        report.fail("section alignment " + std::to_string(sectionAlignment) +
                    " below the page size needs the same file alignment, not " + std::to_string(fileAlignment));
    else if (sectionAlignment < 4096)
        report.warn("section alignment " + std::to_string(sectionAlignment) +
                    " is below the page size, which Windows 9x loaders do not map");
    // Both alignments come from the file and may be zero, which the tests above have reported; the
    // guards keep the remainder from dividing by zero.
    if (sectionAlignment && layout.sizeOfImage % sectionAlignment)
        report.fail("the image size " + std::to_string(layout.sizeOfImage) + " is not a multiple of the section alignment");
    if (fileAlignment && layout.sizeOfHeaders % fileAlignment)
        report.fail("the header size " + std::to_string(layout.sizeOfHeaders) + " is not a multiple of the file alignment");
    if (layout.directoryCount != 16)
        report.warn(std::to_string(layout.directoryCount) + " data directories where loaders expect 16");

    // The version a loader compares with its own before it loads the image at all.
    if (layout.subsystemMajor > 4 || (layout.subsystemMajor == 4 && layout.subsystemMinor > 10))
        report.fail("the file asks for Windows subsystem " + std::to_string(layout.subsystemMajor) + "." +
                    std::to_string(layout.subsystemMinor) +
                    ", and Windows 95 and 98 load nothing that asks for more than 4.10");

    const PeSection* entry = layout.entryPoint ? layout.sectionOf(layout.entryPoint) : nullptr;
    if (!layout.entryPoint)
        report.warn("no entry point: the module is never told that it is loaded");
    else if (!entry || !entry->executable())
        report.fail("the entry point " + hexNumber(layout.entryPoint) + " lies outside the module's code");

    // The sentence reads entry->name, so it depends on the branches above having moved the outcome
    // off pass whenever entry is null.
    if (report.outcome() == Outcome::pass)
        report.pass("a 32-bit x86 DLL for subsystem " + std::to_string(layout.subsystemMajor) + "." +
                    std::to_string(layout.subsystemMinor) + "; sections aligned to " + std::to_string(sectionAlignment) +
                    " bytes in memory and " + std::to_string(fileAlignment) + " in the file; entry point in " +
                    entry->name);
}

void checkFileSections(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    std::string names;
    uint32_t previousEnd = 0;
    for (const PeSection& section : layout.sections) {
        names += (names.empty() ? "" : " ") + section.name;
        // A virtual size of zero means the raw size counts in its place, so a section is empty
        // only when both are zero.
        const uint32_t span = section.virtualSize ? section.virtualSize : section.rawSize;
        // The sum is made in 64 bits because both numbers come from the file: 0xFFFFFE00 plus
        // 0x400 would wrap to 0x200 in 32 bits and seem to fit.
        if (uint64_t{section.rawOffset} + section.rawSize > layout.fileSize)
            report.fail("section " + section.name + " runs past the end of the file");
        if (section.rawSize && layout.fileAlignment && section.rawOffset % layout.fileAlignment)
            report.fail("section " + section.name + " starts at file offset " + hexNumber(section.rawOffset) +
                        ", off the file alignment");
        if (layout.sectionAlignment && section.virtualAddress % layout.sectionAlignment)
            report.fail("section " + section.name + " starts at " + hexNumber(section.virtualAddress) + ", off the section alignment");
        // Sections must come in rising address order. The end is not rounded up to the alignment:
        // a section at 0x1000 spanning 0x1800 ends at 0x2800, so the next may start at 0x3000 but
        // not at 0x2000.
        if (section.virtualAddress < previousEnd)
            report.fail("section " + section.name + " overlaps the section before it");
        if (uint64_t{section.virtualAddress} + span > layout.sizeOfImage)
            report.fail("section " + section.name + " reaches past the image size");
        previousEnd = section.virtualAddress + span;
        if (section.executable() && section.writable())
            report.warn("section " + section.name + " is both writable and executable");
        if (!span) report.warn("section " + section.name + " is empty");
    }
    if (layout.directories[pe::tls].virtualAddress)
        report.fail("the module has thread-local storage, which Windows before Vista does not set up for a DLL "
                    "that a program loads itself, as the simulator does");
    if (layout.fileSize > layout.endOfSections)
        report.warn(std::to_string(layout.fileSize - layout.endOfSections) +
                    " bytes after the last section, which the loader never maps");
    for (const std::string& problem : layout.problems) report.fail(problem);
    // What else Windows' loader would meet, as every command judges it, each said once.
    for (const ModuleDamage& damage : judgeModuleFile(options.modulePath).damages) {
        bool said = false;
        // rfind with position 0 asks whether the damage's words begin with a finding's text, so a
        // damage that only adds detail to something already said is dropped. The findings are read
        // again for each damage, so one reported here also hides a later one that repeats it.
        for (const Finding& finding : report.findings()) said = said || damage.words.rfind(finding.text, 0) == 0;
        if (damage.foundIn == DamageFoundIn::loader && !said) report.fail(damage.words);
    }

    const uint32_t resources = layout.resourceSectionBytes();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(layout.sections.size()) + " sections (" + names + "); " +
                    std::to_string(layout.fileSize) + " bytes: " + std::to_string(layout.fileSize - resources) +
                    " without the resources, " + std::to_string(resources) + " of resources (" +
                    std::to_string(layout.directories[pe::resources].size) + " in use)");
}

namespace {

// Sections in which a compiler lists the routines a C runtime runs before and after the program's own code.
const char* constructorListKind(const std::string& name) {
    // The .CRT test looks at the first four characters only, so .CRT$XCU counts as well, while the
    // other names must match in full.
    if (name == ".ctors" || name == ".init_array" || name.compare(0, 4, ".CRT") == 0) return "static constructor";
    if (name == ".dtors" || name == ".fini_array") return "static destructor";
    return nullptr;
}

}  // namespace

void checkFileConstructors(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    const std::vector<uint8_t>& bytes = file.bytes;
    for (const PeSection& section : layout.sections) {
        const char* kind = constructorListKind(section.name);
        if (!kind) continue;
        // The list's entries are routine addresses; 0 and -1 only mark its ends.
        int routines = 0;
        // Raw data is padded to the file alignment, and memory past it is zero-filled, so the
        // smaller size bounds the real entries: a virtual size of 12 in 512 raw bytes gives three
        // entries, not 128.
        const uint64_t size = section.virtualSize ? std::min(section.virtualSize, section.rawSize) : section.rawSize;
        // Only whole entries are read, so up to three odd bytes at the end are ignored. The second
        // bound stops the loop where a damaged header lets the section run past the end of the
        // file.
        for (uint64_t at = section.rawOffset; at + 4 <= section.rawOffset + size && at + 4 <= bytes.size(); at += 4) {
            // The bytes 00 10 00 10 make 0x10001000, lowest byte first. The last byte is cast
            // before its shift because 0x80 or more, promoted to int, would reach the sign bit.
            const uint32_t entry = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
            routines += entry != 0 && entry != 0xFFFFFFFF;
        }
        if (routines)
            report.fail("the module has " + std::to_string(routines) + " " + kind + (routines == 1 ? "" : "s") + " (in " +
                        section.name + ") that nothing will run: without a C runtime no code calls " +
                        (routines == 1 ? "it" : "them") + ", so what " + (routines == 1 ? "it fills" : "they fill") +
                        " in stays zero; give those records constant initialisers");
        else
            report.warn("section " + section.name + " lists no routine, but a module without a C runtime has no use for it");
    }
    if (report.outcome() == Outcome::pass) report.pass("no static constructor or destructor lists: all records are filled in at load");
}

// Only a missing directory fails; the name inside it costs no more than a warning. The comparison
// ignores case, as Windows does in file names.
void checkFileExportName(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    if (!layout.hasExportDirectory) {
        report.fail("no export directory: the host cannot find Linkage");
        return;
    }
    const std::string own = fileNameOf(options.modulePath);
    if (layout.exportName.empty())
        report.warn("the export directory holds no name");
    else if (lower(layout.exportName) != lower(own))
        report.warn("the export directory names \"" + layout.exportName + "\", not the file's own name \"" + own + "\"");
    else
        report.pass("the export directory names \"" + layout.exportName + "\"");
}

// Names and places are judged apart, so one export can fail twice: a third export that is a
// routine is reported as unexpected and again as lying in code.
void checkFileExports(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    if (!layout.hasExportDirectory) {
        report.fail("no export directory");
        return;
    }
    const pe::DataDirectory directory = layout.directories[pe::exports];
    bool linkage = false, importTable = false;
    for (const PeNamedExport& named : layout.exports) {
        const PeSection* section = layout.sectionOf(named.rva);
        if (named.name == "Linkage")
            linkage = true;
        else if (named.name == "ImportTable")
            importTable = true;
        else
            report.fail("exports " + named.name + ", which a gauge module does not");
        // In the PE format, an export address inside the export directory points to a forwarding
        // string. For a directory at 0x5000 of 0x80 bytes, 0x5040 is forwarded and 0x5080 is not.
        // The first comparison keeps the unsigned subtraction from wrapping, and the null test of
        // section must stay ahead of the branches that read it.
        if (named.rva >= directory.virtualAddress && named.rva - directory.virtualAddress < directory.size)
            report.fail(named.name + " is forwarded to another DLL, not a record of the module");
        else if (!section)
            report.fail(named.name + " lies outside every section");
        else if (section->executable())
            report.fail(named.name + " lies in " + section->name + ", which holds code: a routine, not a data record");
        else if (named.name == "ImportTable" && !section->writable())
            report.fail("ImportTable lies in " + section->name + ", which is read-only, and the host writes into it");
    }
    if (!linkage) report.fail("does not export Linkage");
    if (!importTable) report.fail("does not export ImportTable");
    // The function count covers exports with and without a name, so 5 functions and 2 names leave
    // 3 by number. Comparing first keeps the unsigned subtraction from wrapping.
    if (layout.exportFunctionCount > layout.exports.size())
        report.fail(std::to_string(layout.exportFunctionCount - layout.exports.size()) + " export(s) by number alone");
    if (report.outcome() == Outcome::pass) report.pass("exports exactly Linkage and ImportTable, both data records");
}

namespace {

// What a user's Windows 95 or 98 with DirectX has, where the simulator runs.
const char* const systemDlls[] = {"kernel32.dll", "user32.dll",  "gdi32.dll",   "advapi32.dll", "dsound.dll",
                                  "winmm.dll",    "ddraw.dll",   "version.dll", "comctl32.dll", "comdlg32.dll",
                                  "shell32.dll",  "ole32.dll",   "oleaut32.dll", "wsock32.dll", "msacm32.dll",
                                  "imm32.dll",    "winspool.drv", "mpr.dll",     "lz32.dll",    "dinput.dll"};

bool isSystemDll(const std::string& name) {
    const std::string wanted = lower(name);
    for (const char* dll : systemDlls)
        if (wanted == dll) return true;
    return false;
}

// Prefixes are used because runtime DLLs often carry a number in their names: msvcr71.dll and
// msvcr100.dll both match msvcr.
bool isRuntimeDll(const std::string& name) {
    const std::string dll = lower(name);
    const char* const prefixes[] = {"msvcr", "msvcp", "vcruntime", "ucrtbase", "api-ms-win-", "libgcc", "libstdc++",
                                    "libwinpthread", "cygwin", "msys-", "mingwm", "libc++", "concrt", "mfc"};
    for (const char* prefix : prefixes)
        if (dll.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) return true;
    return false;
}

}  // namespace

// Judges each import against two systems: the machine running the check, where a missing DLL or
// function fails, and Windows 95 and 98, where a missing function only warns. A function can be
// present here and still draw that warning.
void checkFileImports(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    std::string summary;
    for (const PeImportedDll& dll : layout.imports) {
        summary += (summary.empty() ? "" : ", ") + dll.name + " (" + std::to_string(dll.functions.size()) + ")";
        if (isRuntimeDll(dll.name))
            report.warn("imports " + dll.name + ", a compiler's runtime DLL, which a user's machine may not have");
        else if (!isSystemDll(dll.name))
            report.warn("imports " + dll.name + ", which is not part of Windows and may be missing on a user's machine");
        const DllOnMachine machine = lookUpOnMachine(dll);
        if (!machine.found) {
            report.fail(dll.name + " cannot be found on this machine, so the module would not load");
            continue;
        }
        // machine.exports runs parallel to dll.functions, so one index must serve both. It is read
        // only once the DLL has been found.
        for (size_t i = 0; i < dll.functions.size(); ++i) {
            const PeImportedFunction& imported = dll.functions[i];
            const std::string function = imported.inWords();
            const bool byName = imported.by == ImportedBy::name;
            if (!machine.exports[i]) report.fail(dll.name + " has no " + function);
            if (!byName) report.warn("imports " + dll.name + " " + function + " by number, which differs between versions");
            // This machine's DLLs have far more than the simulator's systems.
            const Windows9xHas has = byName ? windows9xHas(dll.name, imported.name) : Windows9xHas::notListed;
            // An import by number has no name to look up and stays notListed, so it takes neither
            // branch and keeps only the warning about numbers.
            if (has == Windows9xHas::neither)
                report.warn("imports " + dll.name + " " + function +
                            ", which Windows 95 and 98 do not have: the module would not load on the simulator's system");
            else if (has == Windows9xHas::only98)
                report.warn("imports " + dll.name + " " + function +
                            ", which Windows 95 does not have (Windows 98 does): the module would not load there");
        }
    }
    if (layout.imports.empty()) summary = "nothing";
    bool allListed = true;
    // This decides only the wording of the closing line: a single DLL that is not listed drops the
    // mention of Windows 95 and 98.
    for (const PeImportedDll& dll : layout.imports) allListed = allListed && windows9xHas(dll.name, "") != Windows9xHas::notListed;
    if (report.outcome() == Outcome::pass)
        report.pass("imports " + summary + (allListed ? ": all part of Windows, of Windows 95 and 98 too" : ": all part of Windows"));
}

// Asks three things in turn: that there is a table, that it moves at least one address, and that
// each place it patches and the address stored there both lie in the image.
void checkFileBaseRelocations(const CheckOptions& options, CheckReport& report) {
    PeFile file;
    if (!readLayout(options, report, &file)) return;
    const PeImage& layout = file.image;
    const pe::DataDirectory directory = layout.directories[pe::baseRelocations];
    if (!directory.virtualAddress || !directory.size) {
        report.fail("no base relocation table: the module loads only at its preferred base " + hexNumber(layout.imageBase) +
                    ", and the simulator loads many modules");
        return;
    }
    const PeRelocations& relocations = layout.relocations;
    for (const std::string& problem : relocations.problems) report.fail(problem);
    if (!relocations.addressFixups) report.fail("the base relocation table moves no address");
    int outside = 0;
    for (size_t i = 0; i < relocations.fixupRvas.size(); ++i) {
        const uint32_t rva = relocations.fixupRvas[i], value = relocations.fixupValues[i];
        const PeSection* section = layout.sectionOf(rva);
        // A fixup patches four bytes, so all four must fit. In a section at 0x1000 of 0x200 bytes,
        // 0x11FC is the last that does; 0x11FE would end at 0x1202. The larger of the two sizes is
        // taken, so zeroed memory past the raw data counts too.
        if (!section || rva + 4 > section->virtualAddress + std::max(section->virtualSize, section->rawSize)) {
            report.fail("a relocation at " + hexNumber(rva) + " lies outside every section");
        } else if (value < layout.imageBase || value - layout.imageBase >= layout.sizeOfImage) {
            // With a base of 0x10000000 and a size of 0x6000, addresses from 0x10000000 to
            // 0x10005FFF count as inside. Others are warned of, not failed, and at most three are
            // listed.
            if (++outside <= 3)
                report.warn("the address moved at " + hexNumber(rva) + " (in " + section->name + ") is " + hexNumber(value) +
                            ", outside the image");
        }
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(relocations.addressFixups) + " addresses in " + std::to_string(relocations.blocks) +
                    " blocks, all inside the image");
}
