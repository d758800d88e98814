/*
 * Collects, in words, the damage a module's bytes show, and decides which of it a given policy
 * refuses. judgeModule drives one Judge through the file layout, the imports if a resolver is
 * given, the records and the resources; each step appends to the same ModuleJudgement and mostly
 * carries on after a finding, so one pass reports as much as it can. The records must come before
 * the resources, because the bitmap elements met there decide how the bitmaps are named later.
 * refusal then reduces the list to one sentence.
 */
#include "module_judgement.h"

#include <cstring>

#include "common/input_limits.h"
#include "common/text_format.h"
#include "common/text_lines.h"
#include "module_image.h"
#include "record_names.h"
#include "record_walk.h"

namespace {

// Taking 64 bits lets every uint32_t size and every negated 32-bit height through without a change
// of sign.
std::string number(int64_t value) { return groupedNumber(value); }

// Each byte is widened before its shift, so a top byte of 0x80 or more never lands in a sign bit.
// Reading byte by byte also needs no alignment: 28 00 00 00 gives 40.
uint32_t littleWord(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}
uint16_t littleHalf(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The directories that hold RVAs of data in the sections (the certificate
// table holds a file offset, the bound imports lie in the headers).
struct DirectoryName {
    // The position in the header's directory array, which fileLayout uses as a subscript into
    // pe_.directories.
    int index;
    const char* name;
};
constexpr DirectoryName sectionDirectories[] = {
    {0, "export directory"},   {1, "import directory"},    {2, "resource directory"},
    {3, "exception table"},    {5, "base relocation table"}, {6, "debug directory"},
    {9, "thread-local storage directory"}, {10, "load configuration"}, {12, "import address table"},
    {13, "delay import directory"}, {14, "runtime header"},
};

// One pass over one module. It keeps references to the PE image and to the judgement it fills, so
// both must outlive it. RVAs go to pe_, while the addresses found in records go to image_, which
// lies at the preferred base.
class Judge {
public:
    Judge(const PeImage& pe, const std::string& name, ModuleJudgement& judgement)
        : pe_(pe), image_(pe, pe.imageBase, name), judgement_(judgement) {}

    // Checks the headers, sections, directories and relocations against each other and against the
    // file's size. Nothing returns early, so a module with several faults gets a damage for each
    // kind.
    void fileLayout() {
        const ModuleKind kind = moduleKindOf(pe_);
        if (!kind.x86) damage(DamageFoundIn::loader, "it is not a 32-bit x86 module (machine " + hexNumber(pe_.machine) + ")");
        if (!kind.dll) damage(DamageFoundIn::loader, "it is a program, not a DLL");
        if (!pe_.sizeOfImage || pe_.sizeOfImage > moduleFileLimit.bytes)
            damage(DamageFoundIn::loader, "its image claims " + number(pe_.sizeOfImage) + " bytes of memory; " +
                                              moduleFileLimit.what + " takes 1 to " + number(moduleFileLimit.bytes));
        if (pe_.sizeOfHeaders > pe_.fileSize || pe_.sizeOfHeaders > pe_.sizeOfImage)
            damage(DamageFoundIn::loader, "its headers claim " + number(pe_.sizeOfHeaders) + " bytes, more than " +
                                              (pe_.sizeOfHeaders > pe_.fileSize ? "the file" : "its image") + " holds");
        if (pe_.sections.empty()) damage(DamageFoundIn::loader, "it has no sections");

        // The words the checks of the file use (and more), so check says each once.
        uint64_t previousEnd = pe_.sizeOfHeaders;
        // previousEnd starts at the end of the headers, so the first section is held against them
        // too. Sections must come in rising order: after one at 0x1000 spanning 0x1800, the next
        // may start at 0x2800 but not at 0x2000.
        for (const PeSection& section : pe_.sections) {
            // Summed in 64 bits, since a raw offset of 0xFFFFFE00 with a size of 0x400 would wrap
            // to 0x200 in 32 bits and seem to fit. A section with no raw data takes nothing from
            // the file, so its offset is not judged.
            const uint64_t end = uint64_t{section.rawOffset} + section.rawSize;
            if (section.rawSize && end > pe_.fileSize)
                damage(DamageFoundIn::loader, "section " + section.name + " runs past the end of the file (to byte " +
                                                  number(static_cast<int64_t>(end)) + " of " +
                                                  number(static_cast<int64_t>(pe_.fileSize)) + ": cut short or damaged?)");
            if (uint64_t{section.virtualAddress} + section.span() > pe_.sizeOfImage)
                damage(DamageFoundIn::loader, "section " + section.name + " reaches past the image size");
            if (section.virtualAddress < previousEnd)
                damage(DamageFoundIn::loader, "section " + section.name + " overlaps the section before it");
            previousEnd = uint64_t{section.virtualAddress} + section.span();
        }
        // An entry point of 0 means the DLL has none, which is allowed.
        if (pe_.entryPoint) {
            const PeSection* code = pe_.sectionOf(pe_.entryPoint);
            if (!code || !code->executable())
                damage(DamageFoundIn::loader,
                       "the entry point " + hexNumber(pe_.entryPoint) + " lies outside the module's code");
        }
        for (const DirectoryName& directory : sectionDirectories) {
            const pe::DataDirectory& entry = pe_.directories[directory.index];
            // A directory with no address or no size counts as absent, not as damaged.
            if (!entry.virtualAddress || !entry.size) continue;
            const std::string name = std::string("its ") + directory.name;
            const PeSection* section = pe_.sectionOf(entry.virtualAddress);
            if (!section)
                damage(DamageFoundIn::loader, name + " at " + hexNumber(entry.virtualAddress) + " lies outside every section");
            else if (uint64_t{entry.virtualAddress} + entry.size > uint64_t{section->virtualAddress} + section->span())
                damage(DamageFoundIn::loader, name + " runs past the end of section " + section->name);
            else if (!pe_.at(entry.virtualAddress, entry.size))
                damage(DamageFoundIn::loader, name + " lies past the bytes the file holds for section " + section->name);
        }
        for (const std::string& problem : pe_.problems) damage(DamageFoundIn::loader, problem);
        for (const std::string& problem : pe_.relocations.problems) damage(DamageFoundIn::loader, problem);
        // Each fixup is taken as a four-byte word that must fit whole in its section, so one
        // starting two bytes before the end is refused. The loop stops at the first bad one, or a
        // damaged table could add thousands of like damages.
        for (uint32_t rva : pe_.relocations.fixupRvas) {
            const PeSection* section = pe_.sectionOf(rva);
            if (!section || uint64_t{rva} + 4 > uint64_t{section->virtualAddress} + section->span()) {
                damage(DamageFoundIn::loader, "a relocation at " + hexNumber(rva) + " lies outside every section");
                break;
            }
        }
    }

    // The resolver answers once for each DLL, and an empty answer means nothing is missing; a DLL
    // lacking several functions therefore still gives one damage.
    void imports(const ImportResolver& resolver) {
        for (const PeImportedDll& dll : pe_.imports) {
            const std::string missing = resolver.missing(dll);
            if (!missing.empty()) damage(DamageFoundIn::imports, missing);
        }
    }

    // What the host reads as it loads the module, then the records from Linkage on.
    void records() {
        // An RVA of 0 stands for an export that is not there. When both are absent, only Linkage
        // is named.
        const uint32_t linkageRva = pe_.exportRva("Linkage"), tableRva = pe_.exportRva("ImportTable");
        // A module that exports neither is no gauge module at all: said once.
        if (!linkageRva || !tableRva) {
            damage(DamageFoundIn::hostLoading, std::string("it does not export ") + (!linkageRva ? "Linkage" : "ImportTable"));
            return;
        }
        // The exports are RVAs while the walks follow addresses, so the preferred base is added,
        // matching the base image_ was given.
        importTable(pe_.imageBase + tableRva);
        const ModuleRecords records = walkRecords(image_, pe_.imageBase + linkageRva);
        // With Linkage itself outside the image there are no records to judge, so the first
        // problem is reported and the rest of the step is left out. Problems met further in are
        // all listed below, and what the walk did reach is still judged.
        if (!records.linkageInside) {
            damage(DamageFoundIn::hostLoading, "its records cannot be read: " + records.firstProblem());
            return;
        }
        linkageRoutine(records.moduleInit, "moduleInit");
        linkageRoutine(records.moduleDeinit, "moduleDeinit");
        for (const RecordProblem& problem : records.problems)
            damage(DamageFoundIn::records, "its records cannot be read: " + problem.words);
        // The list must have ended properly; a walk broken off before its first gauge also counts
        // none, but that is a different damage.
        if (records.gaugeListEnds && records.gaugesListed == 0)
            damage(DamageFoundIn::records, "its Linkage lists no gauges");
        for (const WalkedGauge& gauge : records.gauges) {
            for (int r = 0; r < 7; ++r) routine(gauge.routines[r], routineLabel(gauge.name, r));
            // The loop variable hides the method of the same name, hence this->.
            for (const WalkedElement& element : gauge.elements) this->element(element);
        }
    }

    // Every resource must have its data within the file, but only bitmaps with a numeric type and
    // a numeric id have their headers judged. It reads faces_, so records must have run first.
    void resources() {
        for (const PeResource& resource : pe_.resources) {
            const bool bitmap = resource.typeName.empty() && resource.type == pe::resourceBitmap && resource.name.empty();
            const std::string name = bitmap ? bitmapName(resource.id) : resourceName(resource);
            const uint8_t* data = pe_.at(resource.rva, resource.size);
            if (!data) {
                damage(DamageFoundIn::drawing, name + " lies outside the file");
                continue;
            }
            if (bitmap) this->bitmap(name, data, resource.size);
        }
    }

private:
    // Names in the words come from the file, and may hold any byte: what cannot be seen is shown.
    void damage(DamageFoundIn where, const std::string& words) { judgement_.damages.push_back({where, visibleText(words)}); }

    // The host writes into this table, so it must be writable as well as properly ended. Without
    // an end its length is unknown, and the second test is not reached.
    void importTable(uint32_t table) {
        const ImportTableWalk walk = walkImportTable(image_, table);
        if (!walk.ended) {
            damage(DamageFoundIn::hostLoading, "ImportTable does not end with an entry of id 0 inside the module");
            return;
        }
        // The closing entry counts too, at 8 bytes an entry: two imports make (2 + 1) * 8 = 24
        // bytes, which must lie within one writable section.
        const uint32_t bytes = static_cast<uint32_t>(walk.entries.size() + 1) * 8;
        if (!image_.writable(table, bytes)) damage(DamageFoundIn::hostLoading, readOnlyImportTable);
    }

    // What Linkage names the host calls as it loads and unloads the module; it may name none.
    void linkageRoutine(uint32_t address, const char* name) {
        if (address && !image_.executable(address))
            damage(DamageFoundIn::hostLoading, std::string(name) + " points to " + image_.where(address) +
                                                   ", which is not code of the module");
    }

    // Unlike the routines Linkage names, a gauge's routine may not be null.
    void routine(uint32_t address, const std::string& label) {
        if (!address)
            damage(DamageFoundIn::records, label + " is null");
        else if (!image_.executable(address))
            damage(DamageFoundIn::records, label + " points to " + image_.where(address) + ", which is not code of the module");
    }

    // Judges the place of every element, the resource of a bitmap element, and the callback, text
    // length and box of a text element.
    void element(const WalkedElement& element) {
        const std::string& name = element.name;
        // A place may be negative, as far as one largest panel side in either direction.
        if (element.x < -largestPanelSide || element.x > largestPanelSide || element.y < -largestPanelSide ||
            element.y > largestPanelSide)
            damage(DamageFoundIn::drawing, name + " is placed at " + number(element.x) + ", " + number(element.y) +
                                               ", more than " + number(largestPanelSide) +
                                               " pixels from the corner it counts from");
        if (element.isBitmap()) {
            // Noted even when the resource turns out to be absent; bitmapName only compares ids
            // with those of resources that exist.
            faces_.push_back(static_cast<uint32_t>(element.resource));
            if (!pe_.findResource(pe::resourceBitmap, static_cast<uint32_t>(element.resource)))
                damage(DamageFoundIn::drawing, name + " shows bitmap " + std::to_string(element.resource) +
                                                   ", which is not among the module's resources");
        }
        if (!element.isText()) return;
        if (!element.callback)
            damage(DamageFoundIn::records, name + " has no text callback");
        else if (!image_.executable(element.callback))
            damage(DamageFoundIn::records, "the text callback of " + name + " points to " + image_.where(element.callback) +
                                               ", which is not code of the module");
        if (element.maximumTextLength > longestElementText)
            damage(DamageFoundIn::textBuffers, name + " asks for a text of up to " + number(element.maximumTextLength) +
                                                   " characters, more than the " + number(longestElementText) +
                                                   " the host gives any text element");
        // A side of 0 is accepted here, while a bitmap's sides must be at least 1.
        if (element.width < 0 || element.height < 0 || element.width > largestPanelSide ||
            element.height > largestPanelSide)
            damage(DamageFoundIn::drawing, name + " has a text box of " + number(element.width) + " × " +
                                               number(element.height) + " pixels, where a box is 0 to " +
                                               number(largestPanelSide) + " pixels a side, as the largest panel");
    }

    // A linear search through the ids that element collected; an id no element shows gets the
    // plainer wording.
    std::string bitmapName(uint32_t id) const {
        for (uint32_t face : faces_)
            if (face == id) return "its face bitmap " + std::to_string(id);
        return "its bitmap " + std::to_string(id);
    }

    // A type or name given as a string wins over its number, which is used only when the string is
    // empty.
    static std::string resourceName(const PeResource& resource) {
        const std::string type = resource.typeName.empty() ? std::to_string(resource.type) : resource.typeName;
        const std::string id = resource.name.empty() ? std::to_string(resource.id) : resource.name;
        return "its resource " + id + " of type " + type;
    }

    // A bitmap resource is a BITMAPINFOHEADER (or the older 12-byte core
    // header), its palette and its rows, which GDI reads as the header says.
    void bitmap(const std::string& name, const uint8_t* data, uint32_t size) {
        // The first four bytes give the header's size, so they must be there before littleWord
        // reads them.
        if (size < 4) {
            damage(DamageFoundIn::drawing, name + " holds " + number(size) + " bytes, too few for a bitmap header");
            return;
        }
        const uint32_t headerSize = littleWord(data);
        int64_t width = 0, height = 0;
        uint32_t planes = 0, bits = 0, compression = 0, coloursUsed = 0, imageSize = 0, entryBytes = 4;
        // The core header stores its sides as unsigned 16-bit values, so its height is never
        // negative, and its palette entries take 3 bytes instead of 4. It has no compression or
        // colour count, which stay 0.
        if (headerSize == 12 && size >= 12) {
            width = littleHalf(data + 4);
            height = littleHalf(data + 6);
            planes = littleHalf(data + 8);
            bits = littleHalf(data + 10);
            entryBytes = 3;
        } else if (headerSize >= sizeof(pe::BitmapInfoHeader) && headerSize <= size) {
            pe::BitmapInfoHeader header;
            // Copied because the resource's bytes need not be aligned for the structure. The
            // branch has already made sure that they are there; of a longer header only this
            // common first part is read.
            std::memcpy(&header, data, sizeof header);
            width = header.width;
            height = header.height;
            planes = header.planes;
            bits = header.bitCount;
            compression = header.compression;
            coloursUsed = header.clrUsed;
            imageSize = header.sizeImage;
        } else {
            damage(DamageFoundIn::drawing, name + " begins with a header of " + number(headerSize) + " bytes in " +
                                               number(size) + ", which is no bitmap header");
            return;
        }
        // A negative height marks rows stored from the top down, so the words show its size
        // without the sign.
        const std::string claims = name + " claims " + number(width) + " × " + number(height < 0 ? -height : height) + " pixels";
        // These bounds also keep the later arithmetic small: past this point neither side exceeds
        // largestPanelSide, so the product of row bytes and rows cannot overflow its 64 bits.
        if (width < 1 || height == 0 || width > largestPanelSide || height > largestPanelSide || height < -largestPanelSide) {
            damage(DamageFoundIn::drawing, claims + ", where a bitmap is 1 to " + number(largestPanelSide) +
                                               " pixels a side, as the largest panel");
            return;
        }
        if (planes != 1) {
            damage(DamageFoundIn::drawing, name + " has " + number(planes) + " colour planes, where a bitmap has 1");
            return;
        }
        // Must pass before the shift by bits and the row size below, which rely on one of these
        // depths.
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            damage(DamageFoundIn::drawing, name + " has " + number(bits) + " bits a pixel, which no bitmap has");
            return;
        }
        constexpr uint32_t plain = 0, rle8 = 1, rle4 = 2, bitFields = 3;
        // Each run-length form belongs to one depth: RLE8 to 8 bits a pixel and RLE4 to 4. Bit
        // fields go only with 16 or 32 bits, and any other pairing is refused.
        const bool compressed = (compression == rle8 && bits == 8) || (compression == rle4 && bits == 4);
        if (compression != plain && !compressed && !(compression == bitFields && (bits == 16 || bits == 32))) {
            damage(DamageFoundIn::drawing, name + " is stored with compression " + number(compression) + " at " +
                                               number(bits) + " bits a pixel, which a bitmap resource is not");
            return;
        }
        // The length of run-length data cannot be worked out from the sides, so the header's own
        // figure is needed for the sum at the end.
        if (compressed && (!imageSize || height < 0)) {
            damage(DamageFoundIn::drawing, name + " is run-length compressed but " +
                                               (imageSize ? "stored top-down, which compressed bitmaps are not"
                                                          : "gives no size for its compressed pixels"));
            return;
        }
        // At 8 bits a pixel can choose from 1 << 8 = 256 colours, at 4 bits from 16. Deeper
        // bitmaps may name any count here, and it is simply added to the bytes they need.
        if (bits <= 8 && coloursUsed > (1u << bits)) {
            damage(DamageFoundIn::drawing, name + " claims " + number(coloursUsed) + " palette colours, more than " +
                                               number(bits) + " bits a pixel choose from");
            return;
        }
        // A count of 0 means a full palette up to 8 bits a pixel and no palette above that.
        const uint64_t colours = coloursUsed ? coloursUsed : bits <= 8 ? (1u << bits) : 0;
        // With the plain BITMAPINFOHEADER the three colour masks follow as 12 extra bytes; a
        // longer header has them inside its own size.
        const uint64_t masks = compression == bitFields && headerSize == sizeof(pe::BitmapInfoHeader) ? 12 : 0;
        const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
        // Rows are padded to whole 32-bit words: 100 pixels at 24 bits are 2,400 bits, (2400 + 31)
        // / 32 = 75 words, so 300 bytes.
        const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
        const uint64_t pixels = compressed ? imageSize : rowBytes * rows;
        // Only too little data is damage; spare bytes after the pixels are accepted. For 100 × 300
        // pixels at 24 bits with a 40-byte header and no palette, 40 + 300 * 300 = 90,040 bytes
        // are needed, so a resource of 3,000 is reported.
        if (uint64_t{headerSize} + masks + colours * entryBytes + pixels > size)
            damage(DamageFoundIn::drawing, claims + ", but the resource holds " + number(size) + " bytes");
    }

    const PeImage& pe_;
    ModuleImage image_;
    ModuleJudgement& judgement_;
    std::vector<uint32_t> faces_;  // the bitmaps the gauges' bitmap elements show
};

}  // namespace

// The policies nest: what the loader policy refuses, the loading policy refuses too, and any
// refuses everything.
bool ModuleJudgement::refuses(const ModuleDamage& damage, DamageRefused policy) const {
    switch (policy) {
        case DamageRefused::any: return true;
        case DamageRefused::whatLoadingMeets:
            return damage.foundIn == DamageFoundIn::loader || damage.foundIn == DamageFoundIn::imports ||
                   damage.foundIn == DamageFoundIn::hostLoading || damage.foundIn == DamageFoundIn::textBuffers;
        case DamageRefused::whatTheLoaderMeets:
            return damage.foundIn == DamageFoundIn::loader || damage.foundIn == DamageFoundIn::imports;
    }
    // Reached only by a value outside the enumeration, which is refused like any.
    return true;
}

std::string ModuleJudgement::refusal(DamageRefused policy) const {
    // A file that could not be read is refused under every policy, before any damage is
    // considered.
    if (!unreadable.empty()) return unreadable;
    // Points into damages, which this method does not change, so it stays valid to the end.
    const ModuleDamage* first = nullptr;
    int more = 0;
    for (const ModuleDamage& damage : damages) {
        if (!refuses(damage, policy)) continue;
        if (first)
            ++more;
        else
            first = &damage;
    }
    if (!first) return std::string();
    if (!more) return first->words;
    // Only damages this policy refuses are counted: three of them give the first one's words and
    // "(and 2 more damages)".
    return first->words + " (and " + std::to_string(more) + " more damage" + (more == 1 ? "" : "s") + ")";
}

// Leaves unreadable empty, so a caller whose file could not be read has to set that itself. A null
// resolver skips only the imports.
ModuleJudgement judgeModule(const PeImage& file, const std::string& name, const ImportResolver* imports) {
    ModuleJudgement judgement;
    Judge judge(file, name, judgement);
    judge.fileLayout();
    if (imports) judge.imports(*imports);
    // The records first: the resources are named by the elements that show them.
    judge.records();
    judge.resources();
    return judgement;
}
