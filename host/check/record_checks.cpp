// The module's records as the host finds them: Linkage and ImportTable as
// loaded, and everything reachable from them. Only pointers into the image
// are followed; everything the host would follow must lie there.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "checks.h"
#include "common/wide_text.h"
#include "common/text_format.h"
#include "harness/crash_guard.h"
#include "harness/gauge_session.h"
#include "harness/load_failure.h"
#include "harness/module_image.h"

namespace {

// Checks the records a module hands its host, testing that each address lies in the image before
// reading through it. Four of the checks load the module alone through LoadedAsIs, so they see the
// values Windows left there before a host wrote any. The mouse region and module variable checks
// run a GaugeSession instead, because those records come to light only when the gauge's routines
// run. Findings go to the report as they are met, and a check's closing pass line is written only
// while the outcome is still pass.
bool allZero(const void* words, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(words);
    for (size_t i = 0; i < bytes; ++i)
        if (at[i]) return false;
    return true;
}

// The module loaded by Windows alone, before any host has written into it.
class LoadedAsIs {
public:
    // Reports its own failures, so a caller has only to test ready() and return. When loading
    // fails both record pointers stay null, which is what makes ready() false.
    LoadedAsIs(const CheckOptions& options, CheckReport& report) {
        RoutineScope scope("loading the module (its entry routine and moduleInit)");
        module_ = LoadLibraryW(wideFromUtf8(options.modulePath).c_str());
        if (!module_) {
            // Read at once, because the system calls made while looking for the reason could
            // replace the thread's last error.
            const DWORD code = GetLastError();
            std::string why = whyModuleWillNotLoad(options.modulePath);
            if (why.empty()) why = "Windows would not load it (error " + std::to_string(code) + ")";
            report.failFrom("the module cannot be loaded: " + why, "cannot load the module: " + why);
            return;
        }
        image_ = ModuleImage(module_);
        // For exported data GetProcAddress gives the address of the data itself, so the result is
        // cast straight to the record type with no further indirection.
        linkage_ = reinterpret_cast<ModuleLinkage*>(GetProcAddress(module_, "Linkage"));
        importTable_ = reinterpret_cast<ImportEntry*>(GetProcAddress(module_, "ImportTable"));
        if (!linkage_) report.fail("Linkage is not exported");
        if (!importTable_) report.fail("ImportTable is not exported");
    }
    // Runs when the check returns, after its report is written. Every pointer taken from the image
    // ends here, so nothing that outlives the check may keep one; names go into the report as
    // copied strings.
    ~LoadedAsIs() {
        if (!module_) return;
        RoutineScope scope("unloading the module (its entry routine)");
        FreeLibrary(module_);
    }
    // Both exports are required, even by a check that reads only one of them.
    bool ready() const { return linkage_ && importTable_; }
    HMODULE module() const { return module_; }
    const ModuleImage& image() const { return image_; }
    ModuleLinkage* linkage() const { return linkage_; }
    ImportEntry* importTable() const { return importTable_; }

private:
    HMODULE module_ = nullptr;
    ModuleImage image_;
    ModuleLinkage* linkage_ = nullptr;
    ImportEntry* importTable_ = nullptr;
};

// Usable before the name has been checked: the name is read only once holdsString has found it to
// be a string of at most 64 characters in the image.
std::string gaugeName(const ModuleImage& image, const GaugeDescriptor* gauge) {
    return image.holdsString(gauge->name, 64) ? std::string("gauge ") + gauge->name : "the unnamed gauge";
}

// A routine the host will call: null or code of the module.
void expectRoutine(const ModuleImage& image, CheckReport& report, const void* routine, const std::string& what,
                   bool nullAllowed) {
    // The session names the same fault when it comes to call the routine.
    const std::string cause = what + " is not code of the module";
    // Null is dealt with first, so that an absent routine is reported as null, or accepted, and
    // never as an address outside the code.
    if (!routine) {
        if (!nullAllowed) report.failFrom(cause, what + " is null");
    } else if (!image.executable(routine)) {
        report.failFrom(cause, what + " points to " + image.where(routine) + ", which is not code of the module");
    }
}

// A list of addresses ended by null, wholly inside the image; its length, or -1.
int nullEndedListLength(const ModuleImage& image, void* const* list, int limit) {
    // The bound is inclusive, so the limit counts addresses and the null comes on top. With a
    // limit of 16, a list of 16 addresses and a null at index 16 gives 16, while a seventeenth
    // address gives -1.
    for (int i = 0; i <= limit; ++i) {
        // Each slot is tested before it is read, since an unended list may run off the image. Only
        // the slot is tested, not the address it holds; callers must test that before following
        // it.
        if (!image.contains(list + i, sizeof(void*))) return -1;
        if (!list[i]) return i;
    }
    return -1;
}

}  // namespace

// Checks the Linkage record itself and the addresses it holds. What stands inside each gauge
// descriptor is left to checkRecordsDescriptors.
void checkRecordsLinkage(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    ModuleLinkage* linkage = module.linkage();
    // Every field read below relies on this test, so a record that is partly outside the image
    // ends the check.
    if (!image.contains(linkage, sizeof *linkage)) {
        report.fail("Linkage at " + image.where(linkage) + " does not lie wholly in the module");
        return;
    }
    if (linkage->moduleKind != moduleKindGauge)
        report.warn("Linkage gives module kind " + hexNumber(linkage->moduleKind) + ", where a gauge module gives 0x13");
    // A module may do without either linkage routine, so null is accepted for both, unlike the
    // gauge routines in checkRecordsDescriptors.
    expectRoutine(image, report, reinterpret_cast<const void*>(linkage->moduleInit), "moduleInit", true);
    expectRoutine(image, report, reinterpret_cast<const void*>(linkage->moduleDeinit), "moduleDeinit", true);
    if (!allZero(linkage->reserved, sizeof linkage->reserved)) report.warn("the three reserved words of Linkage are not zero");
    const int gauges = nullEndedListLength(image, reinterpret_cast<void* const*>(linkage->descriptors), 16);
    // Without a known length the loop below has no bound, so the check stops here.
    if (gauges < 0) {
        report.fail("the gauge list of Linkage does not end with a null address inside the module");
        return;
    }
    if (gauges == 0) report.failFrom("the module's Linkage lists no gauge", "the gauge list of Linkage is empty");
    // The list has been measured but its addresses have not been followed, so each descriptor is
    // tested here for its full size.
    for (int i = 0; i < gauges; ++i)
        if (!image.contains(linkage->descriptors[i], sizeof(GaugeDescriptor)))
            report.fail("gauge " + std::to_string(i + 1) + " of Linkage lies at " + image.where(linkage->descriptors[i]) +
                        ", not in the module");
    if (report.outcome() == Outcome::pass)
        report.pass("module kind 0x13, linkage routines in the module's code, " + std::to_string(gauges) +
                    " gauge(s) then the null address");
}

// Walks the import entries up to the one with id 0. It must see the table before a host has filled
// in the addresses, or the test for null at load would mean nothing.
void checkRecordsImportTable(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    ImportEntry* table = module.importTable();
    int entries = 0, servicesEntries = 0;
    std::set<uint32_t> ids;
    for (;; ++entries) {
        // Up to 32 entries may precede the end entry, which can then stand at index 32; a
        // thirty-third used entry fails. The bounds test comes before the entry is read.
        if (entries > 32 || !image.contains(table + entries, sizeof(ImportEntry))) {
            report.fail("ImportTable does not end with an entry of id 0 inside the module");
            return;
        }
        const ImportEntry& entry = table[entries];
        // Leaving here keeps the end entry out of the count and out of the tests below, so it may
        // be read-only.
        if (!entry.moduleId) break;
        // The cause is worded as a loading failure because a host that cannot write the service
        // address into the entry cannot load the module either.
        if (!image.writable(&table[entries], sizeof entry))
            report.failFrom(std::string("the module cannot be loaded: ") + readOnlyImportTable,
                            "ImportTable entry " + std::to_string(entries + 1) + " is read-only, and the host writes into it");
        if (entry.moduleId == hostServicesModuleId) ++servicesEntries;
        // insert returns false in second when the id is already in the set, so a repeated id is
        // warned of at each repeat and the walk goes on.
        if (!ids.insert(entry.moduleId).second) report.warn("ImportTable asks for id " + hexNumber(entry.moduleId) + " twice");
        if (entry.address)
            report.warn("ImportTable entry " + std::to_string(entries + 1) + " holds " +
                        hexNumber(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.address))) +
                        " at load, where the host expects null");
    }
    // Judged only after the whole table is read, since the services entry may stand at any place
    // in it.
    if (!servicesEntries)
        report.fail("ImportTable never asks for id 0x0F, so the module would never receive the host's services");
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(entries) + " entry(ies), the host's services (0x0F) among them, null at load, "
                    "writable, then the end entry");
}

// Checks each gauge's descriptor: its name, header, element list and routines. Of the elements
// only the first is looked at; checkRecordsElements walks the rest.
void checkRecordsDescriptors(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    const std::vector<GaugeDescriptor*> gauges = linkageGauges(image, module.linkage());
    // No return is needed, as the loop below does nothing with an empty list.
    if (gauges.empty())
        report.failFrom("the module's Linkage lists no gauge", "Linkage lists no gauge that lies in the module");
    std::string names;
    for (GaugeDescriptor* gauge : gauges) {
        // Must come before the name is made into a std::string, which reads on until it meets a
        // zero byte.
        if (!image.holdsString(gauge->name, 64)) {
            report.fail("a gauge's name is not a string of at most 64 characters in the module");
        } else {
            if (!gauge->name[0]) report.warn("a gauge's name is empty");
            names += (names.empty() ? "" : ", ") + std::string(gauge->name);
        }
        const std::string name = gaugeName(image, gauge);
        if (gauge->headerValue != gaugeHeaderValue)
            report.warn(name + " has header value " + hexNumber(gauge->headerValue) + ", where the frame's gauges hold 0x262");
        // A missing list is given -1 without being measured, so the branches below must test for
        // null before they test for a negative length.
        const int elements = gauge->elements ? nullEndedListLength(image, reinterpret_cast<void* const*>(gauge->elements), 64) : -1;
        // The order of these branches matters. elements[0] is read only in the last one, when the
        // length is known to be at least 1, and its kind only after the whole bitmap element is
        // found to lie in the image.
        if (!gauge->elements)
            report.fail(name + " has no element list");
        else if (elements < 0)
            report.failFrom(unendedListsCause(name),
                            "the element list of " + name + " does not end with a null address inside the module");
        else if (elements == 0)
            report.fail("the element list of " + name + " is empty");
        else if (!image.contains(gauge->elements[0], sizeof(BitmapElement)) || gauge->elements[0]->kind != elementKindBitmap)
            report.fail("the first element of " + name + " is not a bitmap element, and onInstall reads its image record");
        // The names are paired with the addresses so that one loop can test them all and name the
        // routine at fault.
        const struct {
            const char* routine;
            const void* address;
        } routines[] = {{"onQuery", reinterpret_cast<const void*>(gauge->onQuery)},
                        {"onInstall", reinterpret_cast<const void*>(gauge->onInstall)},
                        {"onInitialise", reinterpret_cast<const void*>(gauge->onInitialise)},
                        {"onUpdate", reinterpret_cast<const void*>(gauge->onUpdate)},
                        {"onRender", reinterpret_cast<const void*>(gauge->onRender)},
                        {"onDraw", reinterpret_cast<const void*>(gauge->onDraw)},
                        {"onKill", reinterpret_cast<const void*>(gauge->onKill)}};
        // The last argument refuses null: a gauge must supply all seven routines.
        for (const auto& routine : routines)
            expectRoutine(image, report, routine.address, std::string(routine.routine) + " of " + name, false);
        if (gauge->reserved40 || !allZero(gauge->reserved48, sizeof gauge->reserved48))
            report.warn("the reserved words of " + name + "'s descriptor are not zero");
    }
    if (report.outcome() == Outcome::pass)
        report.pass(names + ": header 0x262, an element list that ends, the seven routines in the module's code");
}

namespace {

// Walks one element's failure list to its end record. The set of lists already checked belongs to
// the caller and is shared by all gauges of the module.
void checkFailureList(const ModuleImage& image, CheckReport& report, const FailureBinding* list, const std::string& owner,
                      std::set<const FailureBinding*>* checked) {
    // An element with no failures still needs a list, one made of the all-zero end record alone,
    // so null is not taken as empty.
    if (!list) {
        report.fail(owner + " has no failure list");
        return;
    }
    // Elements may share a list. It is checked once, and its faults are reported under the first
    // element that names it.
    if (!checked->insert(list).second) return;
    // The end record must be among the first 64, so at most 63 records may come before it. This
    // differs from nullEndedListLength, whose limit leaves the end out.
    for (int i = 0; i <= 64; ++i) {
        if (i == 64 || !image.contains(list + i, sizeof *list)) {
            report.fail("the failure list of " + owner + " does not end with an all-zero record inside the module");
            return;
        }
        // The end is a record with every byte zero, not merely a key of 0. A record of key 0 with
        // other bytes set is warned of, and the walk continues past it.
        if (allZero(list + i, sizeof *list)) return;
        if (!list[i].failureKey) report.warn("the failure list of " + owner + " holds a record of key 0 that is not all zero");
    }
}

// Expects the caller to have found the whole TextElement inside the image, as its fields are read
// here without another test.
void checkTextElement(const ModuleImage& image, CheckReport& report, const TextElement* text, const std::string& name) {
    if (text->common.resource != noResource)
        report.warn(name + " names resource " + std::to_string(text->common.resource) + ", where text elements hold -1");
    if (text->common.children) report.warn(name + " has children, which the host does not draw on text");
    if (!text->callback)
        report.fail(name + " has no text callback");
    else if (!image.executable(reinterpret_cast<const void*>(text->callback)))
        report.fail("the text callback of " + name + " points to " +
                    image.where(reinterpret_cast<const void*>(text->callback)) + ", which is not code of the module");
    if (text->textBuffer) report.warn(name + " holds a text buffer address at load, where the host expects null");
    // A length of 0 fails and one above 4096 only warns: 4096 itself passes without a word, 4097
    // draws the warning.
    if (text->maximumTextLength == 0)
        report.fail(name + " has a maximum text length of 0, so its callback has no room to write");
    else if (text->maximumTextLength > 4096)
        report.warn(name + " has a maximum text length of " + std::to_string(text->maximumTextLength) +
                    ", more than a panel shows");
    // The search is held to the array's own size because the terminator may be missing, in which
    // case strlen would read into the fields that follow.
    const void* end = std::memchr(text->fontFace, 0, fontFaceBytes);
    if (!end) {
        report.fail("the font face of " + name + " is not zero-terminated within its 32 bytes");
        return;
    }
    // For a face of "Arial" the length is 5, and the test for zero filling then covers the 27
    // bytes from index 5 on, the terminator included.
    const size_t length = static_cast<const char*>(end) - text->fontFace;
    if (!length) report.warn(name + " names no font face");
    if (!allZero(text->fontFace + length, fontFaceBytes - length))
        report.warn("the font face of " + name + " is not zero-filled after its terminator");
}

}  // namespace

// Walks each gauge's element tree breadth first with a growing queue, so a damaged tree cannot
// exhaust the stack. An element goes through its bounds, repeat and depth tests before its
// contents are judged.
void checkRecordsElements(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    int bitmaps = 0, texts = 0;
    // Kept across gauges, while the set of seen elements is made anew for each: a failure list may
    // be shared, but an element names one descriptor as its own.
    std::set<const FailureBinding*> failureLists;
    for (GaugeDescriptor* gauge : linkageGauges(image, module.linkage())) {
        const std::string owner = gaugeName(image, gauge);
        // Every list the host walks: the element lists and the children lists.
        std::set<ElementCommon*> seen;
        // Each entry holds an element and its depth in the tree. Entries are never removed; the
        // loop below moves an index along instead.
        std::vector<std::pair<ElementCommon*, int>> pending;
        auto takeList = [&](ElementCommon** list, const std::string& whose, int depth) {
            // The list is measured before anything is queued, so an unended list adds none of its
            // elements and the walk goes on with what is already waiting.
            const int length = nullEndedListLength(image, reinterpret_cast<void* const*>(list), 64);
            if (length < 0) {
                report.failFrom(unendedListsCause(owner), "the " + whose + " does not end with a null address inside the module");
                return;
            }
            for (int i = 0; i < length; ++i) pending.push_back({list[i], depth});
        };
        // A gauge without an element list is passed over in silence, because
        // checkRecordsDescriptors reports it.
        if (gauge->elements) takeList(gauge->elements, "element list of " + owner, 0);
        int index = 0;
        // The size is read afresh on every turn, since takeList adds children to the queue during
        // the walk.
        for (size_t next = 0; next < pending.size(); ++next) {
            // The entry is copied out rather than held by reference, because takeList may make the
            // vector move its storage.
            ElementCommon* element = pending[next].first;
            const int depth = pending[next].second;
            // Numbers follow the queue, not the nesting. With two top elements, the first of which
            // has one child, that child is element 3.
            const std::string name = "element " + std::to_string(++index) + " of " + owner;
            // Only the common head is tested at first, because the kind stored in it decides how
            // large the whole element is.
            if (!image.contains(element, sizeof *element)) {
                report.fail(name + " lies at " + image.where(element) + ", not in the module");
                continue;
            }
            // This is what ends a loop. An element listed as its own child is queued a second
            // time, fails the insertion here, and its children are not queued again.
            if (!seen.insert(element).second) {
                report.fail(name + " appears twice in the element tree (a loop?)");
                continue;
            }
            // Top elements have depth 0, so depth 9 is the first to be refused. Breadth-first
            // order means every shallower element has been checked by then, and the break ends
            // this gauge's walk only.
            if (depth > 8) {
                report.fail("the element tree of " + owner + " is more than 8 levels deep");
                break;
            }
            // An unknown kind keeps the size of the common head, so the element is still checked
            // for the fields that all elements have.
            size_t size = sizeof(ElementCommon);
            if (element->kind == elementKindBitmap)
                size = sizeof(BitmapElement);
            else if (element->kind == elementKindText)
                size = sizeof(TextElement);
            else
                report.fail(name + " has kind " + std::to_string(element->kind) +
                            ", which the frame does not know (0 is a bitmap, 2 is text)");
            // The second bounds test covers the full element, and the casts to BitmapElement and
            // TextElement below depend on it.
            if (!image.contains(element, size)) {
                report.fail(name + " runs past the end of the module");
                continue;
            }
            if (!image.writable(element, size)) report.fail(name + " is read-only, and the host and its callback write into it");
            // The element must point back to the gauge whose tree it was reached from, so an
            // element placed in two gauges' trees fails under at least one of them.
            if (element->descriptor != gauge) report.fail(name + " names another descriptor as its own");
            checkFailureList(image, report, element->failures, name, &failureLists);
            // Children are followed whatever the element's kind, so those of a text element are
            // checked too, although their presence draws a warning.
            if (element->children) takeList(element->children, "children list of " + name, depth + 1);
            if (element->kind == elementKindBitmap) {
                ++bitmaps;
                auto* bitmap = reinterpret_cast<BitmapElement*>(element);
                if (bitmap->imageRef) report.warn(name + " holds an image record at load, where the host expects null");
                // Resource type 2 is RT_BITMAP. The call only finds the entry in the module's
                // resources; it does not load or decode the bitmap.
                if (!FindResourceA(module.module(), MAKEINTRESOURCEA(element->resource), MAKEINTRESOURCEA(2)))
                    report.fail(name + " shows bitmap " + std::to_string(element->resource) +
                                ", which is not among the module's resources");
            } else if (element->kind == elementKindText) {
                ++texts;
                checkTextElement(image, report, reinterpret_cast<TextElement*>(element), name);
            }
        }
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(bitmaps) + " bitmap element(s) with their bitmaps and " + std::to_string(texts) +
                    " text element(s) with a callback, a maximum length and a font face; every list ends");
}

// Asks each gauge to install itself, then walks the region list the host received, keeping count
// of how many regions are open.
void checkRecordsMouseRegions(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    int regions = 0, handlers = 0;
    for (SessionGauge& gauge : session.gauges()) {
        // Cleared first, so that the list read back comes from this gauge's onInstall and not from
        // the gauge before it.
        session.host().clearRecords();
        session.call(gauge, GaugeRoutineId::install, 0);
        const MouseRegion* list = session.host().installedMouseRegions();
        session.collectHostErrors();
        const std::string owner = "gauge " + gauge.name;
        if (!list) {
            report.pass(owner + " installs no mouse regions");
            continue;
        }
        const ModuleImage& image = session.image();
        // The open count is the nesting depth: open, open, close, close takes it through 1, 2, 1
        // and 0, and it must be 0 at the end record.
        int open = 0, index = 0;
        bool ended = false;
        // The walk stops after 256 records. The ended flag tells a list that reached its end
        // record from one that ran out of records or left the image.
        for (; index < 256; ++index) {
            const MouseRegion* region = list + index;
            const std::string name = "mouse region record " + std::to_string(index + 1) + " of " + owner;
            if (!image.contains(region, sizeof *region)) {
                report.fail(name + " lies outside the module");
                break;
            }
            if (region->kind == mouseRegionEnd) {
                ended = true;
                break;
            }
            if (region->kind == mouseRegionOpen) {
                ++open;
                ++regions;
                // The first record is expected to be an outer region with no position, size or
                // handler. Anything else there draws only a warning.
                if (index == 0 && (region->x || region->y || region->width || region->height || region->handler))
                    report.warn(owner + "'s list does not begin with the empty outer region at 0, 0");
                if (region->handler) {
                    ++handlers;
                    if (!image.executable(reinterpret_cast<const void*>(region->handler)))
                        report.fail("the handler of " + name + " points to " +
                                    image.where(reinterpret_cast<const void*>(region->handler)) +
                                    ", which is not code of the module");
                    if (!region->eventMask) report.warn(name + " has a handler but an event mask of 0, so no click reaches it");
                }
                if (region->width < 0 || region->height < 0) report.fail(name + " has a negative size");
            } else if (region->kind == mouseRegionClose) {
                // A close too many takes the count to -1. It is reported and the count set back to
                // 0, so that later pairs are still matched correctly.
                if (--open < 0) {
                    report.fail(name + " closes a region that was never opened");
                    open = 0;
                }
                if (region->handler) report.warn(name + " closes a region yet carries a handler");
            } else {
                report.fail(name + " has kind " + std::to_string(region->kind) +
                            ", which the frame does not know (1 opens, 3 closes, 0 ends)");
            }
        }
        // The open count is judged only for a list that ended, since a walk cut short may not have
        // reached the closing records.
        if (!ended)
            report.fail(owner + "'s mouse region list does not end with a kind 0 record inside the module");
        else if (open)
            report.fail(owner + "'s mouse region list leaves " + std::to_string(open) + " region(s) open at its end");
        if (index == 0) report.warn(owner + "'s mouse region list is empty: not even the outer region");
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(regions) + " region(s), " + std::to_string(handlers) +
                    " with a handler; every region opened is closed before the end record");
}

// Starts every gauge and looks at what it handed to the host, then tests the module variable
// records the session knows of.
void checkRecordsModuleVariables(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    for (SessionGauge& gauge : session.gauges()) {
        // Limits the recorded calls examined below to those this gauge makes while starting.
        session.host().clearRecords();
        session.start(gauge);
        // Every variable the host is handed must be a record of the module's own.
        for (const ServiceCall& call : session.host().calls())
            if (call.service == HostService::initialiseVariable &&
                !session.image().contains(reinterpret_cast<void*>(static_cast<uintptr_t>(call.arguments[0])),
                                          sizeof(HostVariable)))
                report.fail("onInitialise of gauge " + gauge.name + " handed the host a variable record outside the module");
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    std::string ids;
    // This runs after every gauge has been started and killed; the records can still be read
    // because the session keeps the module loaded.
    for (const HostVariable* variable : session.moduleVariables()) {
        ids += (ids.empty() ? "" : ", ") + std::to_string(variable->id);
        if (!session.image().writable(variable, sizeof *variable))
            report.fail("module variable " + std::to_string(variable->id) + " is read-only, and the host writes its value");
        if (!variable->id) report.warn("a module variable has id 0, which names no simulator variable");
    }
    if (report.outcome() == Outcome::pass)
        report.pass(session.moduleVariables().empty() ? "the gauge reads no module variable"
                                                      : "module variables " + ids + ", writable records of the module");
}
