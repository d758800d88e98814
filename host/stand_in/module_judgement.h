// Whether a module file can serve, judged from its bytes alone, before
// Windows' loader, the host or the painter meets any of it: the headers, the
// sections within the file, the directories within their sections, the
// imports against this machine's DLLs, the exports and the records reached
// from Linkage (every record, list, string and routine address inside the
// image, routines in its code), the sizes the host and the painter are handed
// (text lengths, places and boxes within input_limits.h), and the resources
// with their bitmap headers against their data.
//
// Every command judges a module before it loads it (gauge_module_file.h's
// judgeModuleFile), so a damaged one is refused with the damage in words
// ("its face bitmap 4096 claims 100 × 300 pixels, but the resource holds
// 3,000 bytes") and never met by code that would fault on it. Plain C++ over
// the file's image at its preferred base, so it builds natively for the fuzzers.
#pragma once

#include <string>
#include <vector>

#include "pe_image.h"

// Who would meet the damage first, were the module loaded.
enum class DamageFoundIn {
    loader,       // Windows' loader: headers, sections, directories, base relocations
    imports,      // Windows' loader as it binds the imports to this machine's DLLs
    hostLoading,  // the host as it loads the module: the two exports, Linkage, ImportTable, the linkage routines
    textBuffers,  // the host as it installs the text elements: the room each asks for
    records,      // the gauges' records: what the walk cannot follow, routines and callbacks that are not code
    drawing,      // the painter and the module's own resource reads: places, text boxes, bitmaps, resource data
};

// The words for a module whose ImportTable lies in read-only memory.
constexpr const char* readOnlyImportTable =
    "its ImportTable lies in read-only memory, where the host cannot write its service record's address";

struct ModuleDamage {
    DamageFoundIn foundIn;
    std::string words;  // "its section .reloc runs past the end of the file ..."
};

// Which damage keeps a module from being loaded at all.
enum class DamageRefused {
    any,                 // preview, run, live, bench, diff: they meet all of it
    whatLoadingMeets,    // check's sessions: the loader's, the host's loading and the text buffers;
                         // the checks name the records and the drawing themselves
    whatTheLoaderMeets,  // check's look at the module as Windows alone loads it
};

// What this machine has for a module to import: "" when every function the
// module imports from `dll` is there, or else what is missing, in words.
class ImportResolver {
public:
    virtual ~ImportResolver() = default;
    virtual std::string missing(const PeImportedDll& dll) const = 0;
};

struct ModuleJudgement {
    std::string unreadable;  // the file cannot be read as a module at all ("cannot open ...", "not a Windows module ...")
    std::vector<ModuleDamage> damages;  // in the order met

    bool refuses(const ModuleDamage& damage, DamageRefused policy) const;
    // Why the policy refuses the module: the first damage it refuses, and how
    // many more there are; "" when it refuses none (and the file is readable).
    std::string refusal(DamageRefused policy) const;
};

// `file` was read from a file (PeImage::readFile); `name` is its file name,
// which the words use for addresses ("Quillet.gau+0x2010"). Without `imports`
// the imports are not looked up.
ModuleJudgement judgeModule(const PeImage& file, const std::string& name, const ImportResolver* imports);
