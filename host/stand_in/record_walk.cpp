/*
 * Copies a module's panel records out of raw bytes into plain structures, reading each one through
 * RecordMemory by the address that names it. walkRecords starts at Linkage, gathers the descriptor
 * list and runs one TreeWalk per gauge, which goes depth first and stores an element before its
 * children. What cannot be read becomes a RecordProblem or leaves a flag unset, and the walk goes
 * on with the rest where it can. Mouse regions, failure lists and import tables have walks of
 * their own, started from an address the caller gives. Each list is bounded by walkLimits, so
 * damaged records cannot keep a walk running.
 */
#include "record_walk.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "record_layout.h"
#include "record_names.h"

namespace layout = recordLayout;

namespace {

std::string hex(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
    return text;
}

std::string outside(const std::string& what, uint32_t address) {
    return what + " at " + hex(address) + ", outside the module";
}

// Does no bounds check: the caller must have got the whole record from at() first. Joining single
// bytes makes the result independent of the record's alignment and of the host's byte order.
uint32_t word(const uint8_t* record, uint32_t offset) {
    const uint8_t* at = record + offset;
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
int32_t signedWord(const uint8_t* record, uint32_t offset) { return static_cast<int32_t>(word(record, offset)); }

bool zero(const uint8_t* record, uint32_t offset, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
        if (record[offset + i]) return false;
    return true;
}

// For an unknown kind only the common part is certain to exist, so no more than that is asked for.
uint32_t recordSizeOf(uint32_t kind) {
    return kind == layout::kindText ? layout::textSize : kind == layout::kindBitmap ? layout::bitmapSize : layout::commonSize;
}

// Walks the element tree of one gauge. The counters and the set of seen addresses are shared by
// the whole recursion, so each gauge needs a fresh object for its numbers to start at 1. It keeps
// references to everything it is given, the gauge name included, so all of that must outlive it.
class TreeWalk {
public:
    TreeWalk(const RecordMemory& image, const std::string& gauge, std::vector<WalkedElement>* elements,
             std::vector<RecordProblem>* problems)
        : image_(image), gauge_(gauge), elements_(*elements), problems_(*problems) {}

    // False as soon as one list anywhere in the tree has no end, not only the top one.
    bool listsEnd() const { return listsEnd_; }

    // The entries of a list of element addresses ended by null, each walked with its children.
    void list(uint32_t address, int depth, int parent, const std::string& whose) {
        // Comes before any read, so a chain of ever deeper lists ends here and cannot exhaust the
        // stack.
        if (depth > walkLimits::depth) {
            problem(RecordProblem::Kind::tooDeep,
                    "the element tree of gauge " + gauge_ + " is more than " + std::to_string(walkLimits::depth) +
                        " levels deep");
            return;
        }
        // The whole list is read before its first element is walked. An unended list therefore
        // adds no elements, rather than some real ones followed by whatever bytes come next.
        std::vector<uint32_t> entries;
        for (int i = 0;; ++i) {
            uint32_t entry = 0;
            // At most listEntries entries, then the null that ends them.
            if (!image_.readWord(address + 4 * i, &entry) || (entry && i == walkLimits::listEntries)) {
                // Where it ends is anyone's guess, so none of it is followed.
                listsEnd_ = false;
                problem(RecordProblem::Kind::unended,
                        "the " + whose + " does not end with a null address inside the module", depth);
                return;
            }
            if (!entry) break;
            entries.push_back(entry);
        }
        for (uint32_t entry : entries) element(entry, depth, parent);
    }

    // Checks run from cheap to specific: the element limit, the common part, a repeated address,
    // then the full record. Only an element that passes them all is stored and has its children
    // walked.
    void element(uint32_t address, int depth, int parent) {
        // The lists further up still hold entries when the limit is hit. Returning here lets them
        // run out without reporting tooMany again.
        if (stopped_) return;
        if (static_cast<int>(elements_.size()) >= walkLimits::elements) {
            problem(RecordProblem::Kind::tooMany,
                    "gauge " + gauge_ + " has more than " + std::to_string(walkLimits::elements) + " elements");
            stopped_ = true;
            return;
        }
        // Counted before anything can fail, so an element that cannot be read still uses up its
        // place. If the second lies outside the module, the one after it is still element 3.
        const int place = ++places_;
        const uint8_t* common = image_.at(address, layout::commonSize);
        if (!common) {
            problem(RecordProblem::Kind::outside, outside("element " + std::to_string(place) + " of gauge " + gauge_, address));
            return;
        }
        WalkedElement walked;
        walked.address = address;
        walked.depth = depth;
        walked.parent = parent;
        walked.place = place;
        walked.kind = word(common, layout::elementKind);
        // Text and bitmap elements count separately: text, bitmap, text gives text 1, bitmap 1,
        // text 2. Other kinds keep number 0 and are named by their place.
        walked.number = walked.isText() ? ++texts_ : walked.isBitmap() ? ++bitmaps_ : 0;
        walked.name = walked.isText()     ? textElementName(gauge_, walked.number)
                      : walked.isBitmap() ? bitmapElementName(gauge_, walked.number)
                                          : otherElementName(gauge_, place);
        // This is what ends a loop: a repeated address is neither stored nor followed. An element
        // that two lists share is reported as well, though it forms no loop. The repeat has
        // already taken its number, so later names count it.
        if (!seen_.insert(address).second) {
            problem(RecordProblem::Kind::loop, walked.name + " appears twice in the element tree (a loop?)");
            return;
        }
        if (!walked.isText() && !walked.isBitmap())
            problem(RecordProblem::Kind::unknownKind,
                    walked.name + " has kind " + std::to_string(walked.kind) +
                        ", which the frame does not know (0 is a bitmap, 2 is text)");
        // A second, longer request, because the first proved only 60 bytes. A text element needs
        // 312 and can begin inside the memory yet run past its end.
        const uint8_t* record = image_.at(address, recordSizeOf(walked.kind));
        if (!record) {
            problem(RecordProblem::Kind::outside, walked.name + " runs past the end of the module");
            return;
        }
        walked.resource = signedWord(record, layout::elementResource);
        walked.x = signedWord(record, layout::elementX);
        walked.y = signedWord(record, layout::elementY);
        walked.descriptor = word(record, layout::elementDescriptor);
        walked.children = word(record, layout::elementChildren);
        walked.failures = word(record, layout::elementFailures);
        walked.flags = word(record, layout::elementFlags);
        // Covers the common part's three reserved runs: bytes 16 to 31, 36 to 39 and 52 to 59.
        walked.reservedZero = zero(record, layout::elementReserved16, 16) && zero(record, layout::elementReserved36, 4) &&
                              zero(record, layout::elementReserved52, 8);
        if (walked.isBitmap()) {
            walked.imageRef = word(record, layout::bitmapImageRef);
            walked.reservedZero = walked.reservedZero && zero(record, layout::bitmapReserved64, 16);
        } else if (walked.isText()) {
            // Takes only the id of each source, at 60, 88 and 116; the rest of the variable is
            // left alone.
            for (int i = 0; i < layout::textSourceCount; ++i)
                walked.sourceIds[i] = word(record, layout::textSources + layout::variableSize * i + layout::variableId);
            walked.callback = word(record, layout::textCallback);
            walked.textBuffer = word(record, layout::textBuffer);
            walked.width = signedWord(record, layout::textWidth);
            walked.height = signedWord(record, layout::textHeight);
            walked.foreground = word(record, layout::textForeground);
            walked.background = word(record, layout::textBackground);
            walked.highlight = word(record, layout::textHighlight);
            // Copied whole, since the field may have no terminator; faceName deals with that.
            std::memcpy(walked.fontFace, record + layout::textFontFace, layout::textFontFaceBytes);
            walked.fontWeight = word(record, layout::textFontWeight);
            walked.charset = word(record, layout::textCharset);
            walked.formatFlags = word(record, layout::textFormatFlags);
            walked.maximumTextLength = word(record, layout::textMaximumLength);
        }
        // The parent is passed on as an index, not a pointer, because the recursion grows
        // elements_ and may move its contents. The children address and the name are copied out
        // before the move, since walked is not to be relied on after it.
        const int index = static_cast<int>(elements_.size());
        const uint32_t children = walked.children;
        const std::string name = walked.name;
        elements_.push_back(std::move(walked));
        if (children) list(children, depth + 1, index, "children list of " + name);
    }

private:
    // A depth of -1 means that the problem belongs to no level; only an unended list passes its
    // own.
    void problem(RecordProblem::Kind kind, std::string words, int depth = -1) {
        problems_.push_back(RecordProblem{kind, std::move(words), gauge_, depth});
    }

    const RecordMemory& image_;
    const std::string& gauge_;
    std::vector<WalkedElement>& elements_;
    std::vector<RecordProblem>& problems_;
    std::set<uint32_t> seen_;
    int places_ = 0, texts_ = 0, bitmaps_ = 0;
    bool listsEnd_ = true;
    bool stopped_ = false;
};

}  // namespace

bool WalkedElement::isText() const { return kind == layout::kindText; }
bool WalkedElement::isBitmap() const { return kind == layout::kindBitmap; }

// A name that fills all 32 bytes has no terminator: the result is then the whole field and
// *terminated is false. Pass null when that does not matter.
std::string WalkedElement::faceName(bool* terminated) const {
    const void* end = std::memchr(fontFace, 0, sizeof fontFace);
    if (terminated) *terminated = end != nullptr;
    const size_t length = end ? static_cast<const uint8_t*>(end) - fontFace : sizeof fontFace;
    return std::string(reinterpret_cast<const char*>(fontFace), length);
}

// The pointers lead into this gauge's elements, so they hold only until that vector changes or
// goes away.
std::vector<const WalkedElement*> WalkedGauge::textElements() const {
    std::vector<const WalkedElement*> texts;
    for (const WalkedElement& element : elements)
        if (element.isText()) texts.push_back(&element);
    return texts;
}

// Gives the first top-level element that was stored. If the list's first entry could not be read,
// this is a later one.
const WalkedElement* WalkedGauge::firstElement() const {
    for (const WalkedElement& element : elements)
        if (element.depth == 0) return &element;
    return nullptr;
}

// A gauge whose name could not be read is not found by the "gauge descriptor N" put in its place.
// Of two gauges with the same name, the first in Linkage wins.
const WalkedGauge* ModuleRecords::gauge(const std::string& name) const& {
    for (const WalkedGauge& gauge : gauges)
        if (gauge.nameReadable && gauge.name == name) return &gauge;
    return nullptr;
}

// Goes from the element to its descriptor to the name, each step relying on the one before. A
// failed read, a null or an empty name falls back to the element's address, so a message always
// has something to say.
std::string gaugeNameAt(const RecordMemory& memory, uint32_t element) {
    uint32_t descriptor = 0, name = 0;
    std::string text;
    if (memory.readWord(element + layout::elementDescriptor, &descriptor) &&
        memory.readWord(descriptor + layout::descriptorName, &name) && name &&
        memory.readString(name, walkLimits::nameLength, &text) && !text.empty())
        return text;
    return "the gauge of the element at " + hex(element);
}

std::string unendedListsCause(const std::string& gauge) {
    return "an element or children list of gauge " + gauge + " does not end with a null address";
}

// Only an unreadable Linkage ends the walk early, with linkageInside left unset. A bad descriptor,
// name or tree costs just that part.
ModuleRecords walkRecords(const RecordMemory& image, uint32_t linkage) {
    ModuleRecords records;
    records.linkage = linkage;
    const uint8_t* record = image.at(linkage, layout::linkageSize);
    if (!record) {
        records.problems.push_back({RecordProblem::Kind::outside, outside("Linkage", linkage), ""});
        return records;
    }
    records.linkageInside = true;
    records.moduleKind = word(record, layout::linkageKind);
    records.moduleInit = word(record, layout::linkageInit);
    records.moduleDeinit = word(record, layout::linkageDeinit);
    // Bytes 12 to 23, up to the start of the descriptor list.
    records.reservedZero = zero(record, layout::linkageReserved, 12);
    std::vector<uint32_t> descriptors;
    for (int i = 0;; ++i) {
        uint32_t entry = 0;
        // At most `gauges` descriptors, then the null that ends them.
        if (!image.readWord(linkage + layout::linkageDescriptors + 4 * i, &entry) || (entry && i == walkLimits::gauges)) {
            records.problems.push_back({RecordProblem::Kind::unended,
                                        "the gauge list of Linkage does not end with a null address inside the module",
                                        ""});
            // Only the reading stops. The descriptors gathered so far are still walked below,
            // unlike the entries of an unended element list.
            break;
        }
        if (!entry) {
            records.gaugeListEnds = true;
            break;
        }
        descriptors.push_back(entry);
    }
    // Counts the descriptors outside the module too, so it can be larger than gauges.size().
    records.gaugesListed = static_cast<int>(descriptors.size());
    for (size_t i = 0; i < descriptors.size(); ++i) {
        // The position in Linkage, not in gauges: when descriptor 1 is skipped, the first stored
        // gauge still has place 2.
        const int place = static_cast<int>(i) + 1;
        const uint8_t* descriptor = image.at(descriptors[i], layout::descriptorSize);
        if (!descriptor) {
            records.problems.push_back(
                {RecordProblem::Kind::outside, outside("Linkage names gauge descriptor " + std::to_string(place), descriptors[i]), ""});
            continue;
        }
        WalkedGauge gauge;
        gauge.address = descriptors[i];
        gauge.place = place;
        gauge.headerValue = word(descriptor, layout::descriptorHeader);
        gauge.nameAddress = word(descriptor, layout::descriptorName);
        gauge.elementList = word(descriptor, layout::descriptorElements);
        // Routine 5, onDraw, is read at 12 + 4 * 5 = 32.
        for (int r = 0; r < layout::routineCount; ++r) gauge.routines[r] = word(descriptor, layout::descriptorRoutines + 4 * r);
        gauge.sizeValue = word(descriptor, layout::descriptorSizeValue);
        gauge.reservedZero = zero(descriptor, layout::descriptorReserved40, 4) && zero(descriptor, layout::descriptorReserved48, 40);
        std::string name;
        gauge.nameReadable = gauge.nameAddress && image.readString(gauge.nameAddress, walkLimits::nameLength, &name);
        // After a failed read name may hold the characters found before the failure; nameReadable
        // keeps them from being used.
        gauge.name = gaugeNameOrPlace(name, gauge.nameReadable, place);
        // A null name address is not a problem in itself; only an address that leads to no
        // complete name is.
        if (gauge.nameAddress && !gauge.nameReadable)
            records.problems.push_back({RecordProblem::Kind::outside,
                                        outside("the name of gauge descriptor " + std::to_string(place) + ", or its end,",
                                                gauge.nameAddress),
                                        gauge.name});
        if (gauge.elementList) {
            // The walk refers to gauge.name and fills gauge.elements in place, so the name must be
            // set before it starts and gauge may be moved only once it is done.
            TreeWalk walk(image, gauge.name, &gauge.elements, &records.problems);
            walk.list(gauge.elementList, 0, -1, "element list of gauge " + gauge.name);
            gauge.listsEnd = walk.listsEnd();
        }
        records.gauges.push_back(std::move(gauge));
    }
    return records;
}

// Starts from a single element instead of a list, so that element gets depth 0 and no parent, and
// nothing beside it is read. A children list without an end shows only in problems, as only the
// elements are returned.
std::vector<WalkedElement> walkElementTree(const RecordMemory& image, uint32_t first, const std::string& gauge,
                                           std::vector<RecordProblem>* problems) {
    std::vector<WalkedElement> elements;
    TreeWalk walk(image, gauge, &elements, problems);
    walk.element(first, 0, -1);
    return elements;
}

// Records lie back to back, 44 bytes apart, and are numbered from 1. Reaching the record limit
// adds no problem, so ended is what tells a complete list from one cut short.
MouseRegionList walkMouseRegions(const RecordMemory& image, uint32_t list, const std::string& gauge) {
    MouseRegionList regions;
    for (int record = 1; record <= walkLimits::regionRecords; ++record) {
        const uint32_t address = list + layout::regionSize * (record - 1);
        const std::string name = mouseRegionName(gauge, record);
        const uint8_t* bytes = image.at(address, layout::regionSize);
        if (!bytes) {
            regions.problems.push_back(name + " lies outside the module");
            return regions;
        }
        WalkedRegion region;
        region.address = address;
        region.record = record;
        region.kind = word(bytes, layout::regionKind);
        // Checked before the other fields are read; the end record itself is not stored.
        if (region.kind == layout::regionEnd) {
            regions.ended = true;
            return regions;
        }
        region.x = signedWord(bytes, layout::regionX);
        region.y = signedWord(bytes, layout::regionY);
        region.width = signedWord(bytes, layout::regionWidth);
        region.height = signedWord(bytes, layout::regionHeight);
        region.cursor = signedWord(bytes, layout::regionCursor);
        region.eventMask = word(bytes, layout::regionEventMask);
        region.handler = word(bytes, layout::regionHandler);
        if (region.kind == layout::regionOpen) {
            ++regions.leftOpen;
        } else if (region.kind == layout::regionClose) {
            // leftOpen is the nesting depth: open, open, close leaves 1. A close too many is
            // reported and the count goes back to 0, since at -1 the next open would seem already
            // closed.
            if (--regions.leftOpen < 0) {
                regions.problems.push_back(name + " closes a region that was never opened");
                regions.leftOpen = 0;
            }
        } else {
            regions.problems.push_back(name + " has kind " + std::to_string(region.kind) +
                                       ", which the frame does not know (1 opens, 3 closes, 0 ends)");
        }
        // Records of an unknown kind and surplus closes are stored too, so the list matches the
        // module record for record.
        regions.records.push_back(region);
    }
    return regions;
}

// Gives no problem words: when the memory or the record limit runs out first, the records so far
// come back with ended unset.
FailureList walkFailureList(const RecordMemory& image, uint32_t list) {
    FailureList failures;
    for (int i = 0; i < walkLimits::failureRecords; ++i) {
        const uint8_t* bytes = image.at(list + layout::failureSize * i, layout::failureSize);
        if (!bytes) return failures;
        const WalkedFailure record{word(bytes, layout::failureKey), word(bytes, layout::failureAction), word(bytes, 8)};
        // All three words must be zero to end the list. A record with key 0 but a nonzero action
        // is an ordinary one.
        if (!record.key && !record.action && !record.reserved) {
            failures.ended = true;
            return failures;
        }
        failures.records.push_back(record);
    }
    return failures;
}

ImportTableWalk walkImportTable(const RecordMemory& image, uint32_t table) {
    ImportTableWalk walk;
    // One pass more than the limit, so that a table with exactly that many entries still reaches
    // the one that ends it.
    for (int i = 0; i <= walkLimits::importEntries; ++i) {
        const uint32_t address = table + layout::importEntrySize * i;
        const uint8_t* bytes = image.at(address, layout::importEntrySize);
        // The entries read so far are kept; ended stays unset to show that the table ran out of
        // the memory.
        if (!bytes) return walk;
        const WalkedImportEntry entry{address, word(bytes, layout::importEntryId), word(bytes, layout::importEntryAddress)};
        if (!entry.id) {
            walk.ended = true;
            return walk;
        }
        walk.entries.push_back(entry);
    }
    return walk;
}
