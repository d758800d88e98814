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
#include "harness/gauge_session.h"
#include "harness/load_failure.h"
#include "stand_in/loaded_module.h"
#include "stand_in/record_names.h"
#include "stand_in/record_walk.h"

namespace {

// The module loaded by Windows alone, before any host has written into it,
// and its records as the walk reads them.
class LoadedAsIs {
public:
    // Each way out that leaves ready() false has already put its reason in the report, so a check
    // returns without adding words of its own. The steps go from the file to the loaded image:
    // judge, load, find the two exports, walk the records.
    LoadedAsIs(const CheckOptions& options, CheckReport& report) {
        // What Windows' loader would meet is refused before it meets it.
        const ModuleJudgement judgement = judgeModuleFile(options.modulePath);
        // A file that could not be read as a DLL has no damages to weigh, so its own reason stands
        // in for the refusal. An empty string here is what lets the load go ahead.
        const std::string refused = judgement.unreadable.empty()
                                        ? judgement.refusal(DamageRefused::whatTheLoaderMeets)
                                        : "the file is not a DLL: " + judgement.unreadable;
        if (!refused.empty()) {
            report.failFrom("the module cannot be loaded: " + refused, "cannot load the module: " + refused);
            return;
        }
        // Made before the load because Windows runs the module's entry code inside LoadLibraryW.
        // It lasts to the end of the constructor.
        RoutineScope scope(RoutineCall::of(RoutineKind::loadChecked));
        module_ = LoadLibraryW(wideFromUtf8(options.modulePath).c_str());
        if (!module_) {
            // Read before anything else is called, as a later system call could overwrite it.
            // ERROR_DLL_INIT_FAILED means the module's own entry routine returned false; other
            // codes are put down to Windows.
            const DWORD code = GetLastError();
            const std::string why = whyTheLoaderRefused(
                options.modulePath, code == ERROR_DLL_INIT_FAILED ? LoadRefusal::entryRefused : LoadRefusal::windowsRefused,
                code);
            report.failFrom("the module cannot be loaded: " + why, "cannot load the module: " + why);
            return;
        }
        image_ = imageOfLoadedModule(module_);
        // Both exports are looked up before either is judged, so a module that lacks both gets
        // both failures in one run.
        linkage_ = ModuleImage::word(reinterpret_cast<const void*>(GetProcAddress(module_, "Linkage")));
        importTable_ = ModuleImage::word(reinterpret_cast<const void*>(GetProcAddress(module_, "ImportTable")));
        if (!linkage_) report.fail("Linkage is not exported");
        if (!importTable_) report.fail("ImportTable is not exported");
        // The walk needs Linkage alone, so it is done even where ImportTable is missing, though
        // ready() then keeps the checks from using it.
        if (linkage_) records_ = walkRecords(image_, linkage_);
    }
    // FreeLibrary can run the module's entry code again, hence a scope of its own. The image and
    // the records describe memory that this call may unmap, so a check must be done with them
    // before its LoadedAsIs goes out of scope.
    ~LoadedAsIs() {
        if (!module_) return;
        RoutineScope scope(RoutineCall::of(RoutineKind::unloadEntry));
        FreeLibrary(module_);
    }
    // Both exports are required, even by a check that reads only one of them.
    bool ready() const { return linkage_ && importTable_; }
    const ModuleImage& image() const { return image_; }
    const ModuleRecords& records() const { return records_; }
    uint32_t importTable() const { return importTable_; }

private:
    HMODULE module_ = nullptr;
    ModuleImage image_;
    ModuleRecords records_;
    uint32_t linkage_ = 0;
    uint32_t importTable_ = 0;
};

// A routine the host will call: null or code of the module.
void expectRoutine(const ModuleImage& image, CheckReport& report, uint32_t routine, const std::string& what,
                   bool nullAllowed) {
    // The session names the same fault when it comes to call the routine.
    const std::string cause = what + " is not code of the module";
    // A null routine passes in silence where nullAllowed is set, as for moduleInit and
    // moduleDeinit; a gauge's own routines are checked with it off. An address that is not null
    // must be executable within the image in either case.
    if (!routine) {
        if (!nullAllowed) report.failFrom(cause, what + " is null");
    } else if (!image.executable(routine)) {
        report.failFrom(cause, what + " points to " + image.where(routine) + ", which is not code of the module");
    }
}

}  // namespace

// Judges the Linkage record from the outside in: its place in the image, its kind and routines,
// then its gauge list. It returns early at the two points where what follows could not be read
// reliably. Odd values that do not stop the host from going on are warnings.
void checkRecordsLinkage(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    const ModuleRecords& records = module.records();
    // The fields below were read from this record, so they mean nothing unless all of it lies in
    // the image.
    if (!records.linkageInside) {
        report.fail("Linkage at " + image.where(records.linkage) + " does not lie wholly in the module");
        return;
    }
    if (records.moduleKind != moduleKindGauge)
        report.warn("Linkage gives module kind " + hexNumber(records.moduleKind) + ", where a gauge module gives 0x13");
    expectRoutine(image, report, records.moduleInit, "moduleInit", true);
    expectRoutine(image, report, records.moduleDeinit, "moduleDeinit", true);
    if (!records.reservedZero) report.warn("the three reserved words of Linkage are not zero");
    // Without the closing null there is no sure count of gauges, so the list is not judged
    // further.
    if (!records.gaugeListEnds) {
        report.fail("the gauge list of Linkage does not end with a null address inside the module");
        return;
    }
    // The same cause is given by checkRecordsDescriptors when no gauge could be walked, so the two
    // failures carry one shared cause.
    if (records.gaugesListed == 0) report.failFrom("the module's Linkage lists no gauge", "the gauge list of Linkage is empty");
    // Problems that name a gauge are left to the descriptor and element checks, which match them
    // by that name.
    for (const RecordProblem& problem : records.problems)
        if (problem.gauge.empty() && problem.kind == RecordProblem::Kind::outside) report.fail(problem.words);
    if (report.outcome() == Outcome::pass)
        report.pass("module kind 0x13, linkage routines in the module's code, " + std::to_string(records.gaugesListed) +
                    " gauge(s) then the null address");
}

// Walks the table to its end entry, then tests each entry for being writable, asked for once and
// null at load. Faults in one entry do not stop the loop, so a single run names them all.
void checkRecordsImportTable(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    const ImportTableWalk table = walkImportTable(image, module.importTable());
    // Entries found before a missing end could be stray memory, so none of them is judged.
    if (!table.ended) {
        report.fail("ImportTable does not end with an entry of id 0 inside the module");
        return;
    }
    int servicesEntries = 0;
    std::set<uint32_t> ids;
    for (size_t i = 0; i < table.entries.size(); ++i) {
        const WalkedImportEntry& entry = table.entries[i];
        // Entries are numbered from 1 in the messages: index 0 is "entry 1".
        const std::string number = std::to_string(i + 1);
        // The whole entry must be writable, not just its value field.
        if (!image.writable(entry.address, sizeof(ImportEntry)))
            report.failFrom(std::string("the module cannot be loaded: ") + readOnlyImportTable,
                            "ImportTable entry " + number + " is read-only, and the host writes into it");
        if (entry.id == hostServicesModuleId) ++servicesEntries;
        // insert gives false in second when the id is already in the set, so every repeat warns:
        // an id listed three times brings two warnings.
        if (!ids.insert(entry.id).second) report.warn("ImportTable asks for id " + hexNumber(entry.id) + " twice");
        if (entry.value)
            report.warn("ImportTable entry " + number + " holds " + hexNumber(entry.value) +
                        " at load, where the host expects null");
    }
    // This is looked for by id over the whole table, so the entry may stand at any position.
    if (!servicesEntries)
        report.fail("ImportTable never asks for id 0x0F, so the module would never receive the host's services");
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(table.entries.size()) +
                    " entry(ies), the host's services (0x0F) among them, null at load, writable, then the end entry");
}

// Checks each gauge's descriptor by itself: name, header value, the top level of its element list,
// then its routines. Lists nested deeper and the elements' own fields are left to
// checkRecordsElements.
void checkRecordsDescriptors(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    const ModuleRecords& records = module.records();
    // There is no need to return here: the loop below has nothing to visit, and the failure keeps
    // the pass from being written.
    if (records.gauges.empty())
        report.failFrom("the module's Linkage lists no gauge", "Linkage lists no gauge that lies in the module");
    std::string names;
    for (const WalkedGauge& gauge : records.gauges) {
        // An unreadable name is a failure, but the rest of the descriptor is still judged.
        if (!gauge.nameReadable) {
            report.fail("a gauge's name is not a string of at most " + std::to_string(walkLimits::nameLength) +
                        " characters in the module");
        } else {
            if (gauge.name.empty()) report.warn("a gauge's name is empty");
            names += (names.empty() ? "" : ", ") + gauge.name;
        }
        const std::string name = "gauge " + gauge.name;
        if (gauge.headerValue != gaugeHeaderValue)
            report.warn(name + " has header value " + hexNumber(gauge.headerValue) + ", where the frame's gauges hold 0x262");
        // Set false by an unended list at depth 0, the gauge's own element list. The tests for an
        // empty list and for the first element then stay out, since they would judge a list that
        // was cut short and add failures that follow from the first.
        bool listEnds = true;
        for (const RecordProblem& problem : records.problems)
            if (problem.gauge == gauge.name && problem.kind == RecordProblem::Kind::unended && problem.depth == 0) {
                report.failFrom(unendedListsCause(gauge.name), problem.words);
                listEnds = false;
            }
        // May be null, so it is tested before its kind is asked for.
        const WalkedElement* first = gauge.firstElement();
        if (!gauge.elementList)
            report.fail(name + " has no element list");
        else if (listEnds && gauge.elements.empty())
            report.fail("the element list of " + name + " is empty");
        else if (listEnds && (!first || !first->isBitmap()))
            report.fail("the first element of " + name + " is not a bitmap element, and onInstall reads its image record");
        // None of these may be null, unlike the two routines of Linkage. The index also picks the
        // label, so the words name the routine at fault.
        for (int r = 0; r < gaugeRoutineCount; ++r)
            expectRoutine(image, report, gauge.routines[r], routineLabel(gauge.name, r), false);
        if (!gauge.reservedZero) report.warn("the reserved words of " + name + "'s descriptor are not zero");
    }
    if (report.outcome() == Outcome::pass)
        report.pass(names + ": header 0x262, an element list that ends, the seven routines in the module's code");
}

namespace {

// Elements may share one failure list. The set in *checked remembers the addresses already walked,
// so a shared list is judged once and its faults carry the name of the first element that led to
// it.
void checkFailureList(const ModuleImage& image, CheckReport& report, uint32_t list, const std::string& owner,
                      std::set<uint32_t>* checked) {
    // Tested before the set is used, so every element without a list is named, not just the first.
    if (!list) {
        report.fail(owner + " has no failure list");
        return;
    }
    if (!checked->insert(list).second) return;
    const FailureList failures = walkFailureList(image, list);
    if (!failures.ended) report.fail("the failure list of " + owner + " does not end with an all-zero record inside the module");
    // A record ends the list only when all of it is zero, so one with key 0 and other bytes set is
    // still read as a record.
    for (const WalkedFailure& failure : failures.records)
        if (!failure.key) report.warn("the failure list of " + owner + " holds a record of key 0 that is not all zero");
}

// The tests here are independent and each reports for itself, so one element can bring several
// messages. Only a font face without a terminator ends the routine early, because the tests after
// it need the length of the name.
void checkTextElement(const ModuleImage& image, CheckReport& report, const WalkedElement& text) {
    const std::string& name = text.name;
    if (text.resource != noResource)
        report.warn(name + " names resource " + std::to_string(text.resource) + ", where text elements hold -1");
    if (text.children) report.warn(name + " has children, which the host does not draw on text");
    // A missing callback and one that points elsewhere are told apart; only the second has an
    // address to show in the message.
    if (!text.callback)
        report.fail(name + " has no text callback");
    else if (!image.executable(text.callback))
        report.failFrom(textCallbackOf(name) + " is not code of the module",
                        textCallbackOf(name) + " points to " + image.where(text.callback) +
                            ", which is not code of the module");
    if (text.textBuffer) report.warn(name + " holds a text buffer address at load, where the host expects null");
    if (text.maximumTextLength == 0)
        report.fail(name + " has a maximum text length of 0, so its callback has no room to write");
    // faceName tells through this flag whether it met a zero within the field; the text alone
    // could not show that.
    bool terminated = false;
    const std::string face = text.faceName(&terminated);
    if (!terminated) {
        report.fail("the font face of " + name + " is not zero-terminated within its 32 bytes");
        return;
    }
    if (face.empty()) report.warn(name + " names no font face");
    // Starts at the terminator, which is zero itself, and runs to the end of the field. For
    // "Arial" in 32 bytes it looks at bytes 5 to 31. One warning is enough, so it stops at the
    // first byte that is not zero.
    for (size_t i = face.size(); i < sizeof text.fontFace; ++i)
        if (text.fontFace[i]) {
            report.warn("the font face of " + name + " is not zero-filled after its terminator");
            break;
        }
}

}  // namespace

// Joins two sources: the damages judged from the file and the records walked in the loaded image.
// Per gauge it first reports what the walk could not follow, then goes through the elements it did
// reach, so a broken branch does not hide faults in the others.
void checkRecordsElements(const CheckOptions& options, CheckReport& report) {
    LoadedAsIs module(options, report);
    if (!module.ready()) return;
    const ModuleImage& image = module.image();
    const ModuleRecords& records = module.records();
    int bitmaps = 0, texts = 0;
    // Kept for the whole module rather than per gauge, so a failure list shared between gauges is
    // judged once too.
    std::set<uint32_t> failureLists;
    // What the host's text buffers and the painter would meet, judged from the
    // file; the first keeps the checks that load the module from loading it.
    const ModuleJudgement judgement = judgeModuleFile(options.modulePath);
    // Only damages of these two places are taken up here. What the loader itself would meet was
    // refused when LoadedAsIs was made.
    for (const ModuleDamage& damage : judgement.damages) {
        if (damage.foundIn == DamageFoundIn::drawing) report.fail(damage.words);
        if (damage.foundIn == DamageFoundIn::textBuffers)
            report.failFrom("the module cannot be loaded: " + judgement.refusal(options.judgement), damage.words);
    }
    for (const WalkedGauge& gauge : records.gauges) {
        // What the walk could not follow: lists that do not end, elements outside the module, loops.
        for (const RecordProblem& problem : records.problems) {
            // Depth 0 is the gauge's own element list, whose missing end checkRecordsDescriptors
            // reports. Skipping it here keeps that fault from being told twice.
            if (problem.gauge != gauge.name || problem.depth == 0) continue;
            if (problem.kind == RecordProblem::Kind::unended)
                report.failFrom(unendedListsCause(gauge.name), problem.words);
            else
                report.fail(problem.words);
        }
        for (const WalkedElement& element : gauge.elements) {
            // The size to test depends on the kind of element. One that is neither text nor bitmap
            // is measured by the part common to all, as nothing more is known of its layout.
            const uint32_t size = element.isText() ? sizeof(TextElement) : element.isBitmap() ? sizeof(BitmapElement)
                                                                                             : sizeof(ElementCommon);
            if (!image.writable(element.address, size))
                report.failFrom(readOnlyElementCause(gauge.name),
                                element.name + " is read-only, and the host and its callback write into it");
            // Each element points back to the descriptor it belongs to, and that must be the very
            // gauge whose list led here.
            if (element.descriptor != gauge.address) report.fail(element.name + " names another descriptor as its own");
            // Done for every element, whatever its kind, since the failure list belongs to the
            // common part.
            checkFailureList(image, report, element.failures, element.name, &failureLists);
            if (element.isBitmap()) {
                ++bitmaps;
                if (element.imageRef) report.warn(element.name + " holds an image record at load, where the host expects null");
                // Looked up by number in the resources of the module's own image, so a bitmap that
                // exists only elsewhere does not count.
                if (!image.pe().findResource(pe::resourceBitmap, static_cast<uint32_t>(element.resource)))
                    report.fail(element.name + " shows bitmap " + std::to_string(element.resource) +
                                ", which is not among the module's resources");
            } else if (element.isText()) {
                ++texts;
                checkTextElement(image, report, element);
            }
        }
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(bitmaps) + " bitmap element(s) with their bitmaps and " + std::to_string(texts) +
                    " text element(s) with a callback, a maximum length and a font face; every list ends");
}

// Needs a session rather than LoadedAsIs, because the region list is known only once a gauge's
// install routine has run and handed it to the host. Each list is then walked as plain records,
// and no handler is called.
void checkRecordsMouseRegions(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    int regions = 0, handlers = 0;
    for (SessionGauge& gauge : session.gauges()) {
        // Cleared before the install call, so that the list read after it is the one this gauge
        // installed.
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
        const MouseRegionList walked = walkMouseRegions(image, ModuleImage::word(list), gauge.name);
        for (const WalkedRegion& region : walked.records) {
            const std::string name = "mouse region record " + std::to_string(region.record) + " of " + owner;
            if (region.kind == mouseRegionOpen) {
                ++regions;
                // Records are numbered from 1, and the first should be a bare outer region:
                // position, size and handler all zero. Any one of the five being set brings the
                // warning.
                if (region.record == 1 && (region.x || region.y || region.width || region.height || region.handler))
                    report.warn(owner + "'s list does not begin with the empty outer region at 0, 0");
                if (region.handler) {
                    ++handlers;
                    // The cause is worded by the gauge and record number alone, while the message
                    // adds where the address points.
                    if (!image.executable(region.handler))
                        report.failFrom(mouseHandlerLabel(gauge.name, region.record) + " is not code of the module",
                                        "the handler of " + name + " points to " + image.where(region.handler) +
                                    ", which is not code of the module");
                    if (!region.eventMask) report.warn(name + " has a handler but an event mask of 0, so no click reaches it");
                }
                // Zero passes, as the outer region has no size of its own; only a value below zero
                // fails.
                if (region.width < 0 || region.height < 0) report.fail(name + " has a negative size");
            } else if (region.kind == mouseRegionClose && region.handler) {
                report.warn(name + " closes a region yet carries a handler");
            }
        }
        for (const std::string& problem : walked.problems) report.fail(problem);
        // Regions left open are counted only for a list that ends, since without an end a close
        // record might still have followed. Two opens and one close before the end record leave 1
        // open.
        if (!walked.ended)
            report.fail(owner + "'s mouse region list does not end with a kind 0 record inside the module");
        else if (walked.leftOpen)
            report.fail(owner + "'s mouse region list leaves " + std::to_string(walked.leftOpen) + " region(s) open at its end");
        if (walked.records.empty() && walked.ended)
            report.warn(owner + "'s mouse region list is empty: not even the outer region");
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(regions) + " region(s), " + std::to_string(handlers) +
                    " with a handler; every region opened is closed before the end record");
}

// Runs each gauge from start to kill and looks at the variables from two sides: the addresses
// passed to the host in its recorded calls, and then the records the session lists for the module.
void checkRecordsModuleVariables(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    for (SessionGauge& gauge : session.gauges()) {
        session.host().clearRecords();
        // The calls are read after start and before kill, so the loop sees those made while this
        // gauge was starting.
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
    // Done once after all gauges, so a variable is judged by its record and not by the gauge that
    // uses it. The whole record must be writable, not just the value.
    for (const HostVariable* variable : session.moduleVariables()) {
        ids += (ids.empty() ? "" : ", ") + std::to_string(variable->id);
        // The host names it as well, where it refuses to write it: one cause.
        const std::string readOnly = "module variable " + std::to_string(variable->id) + " is read-only, and the host writes its value";
        if (!session.image().writable(variable, sizeof *variable)) report.failFrom(readOnly, readOnly);
        if (!variable->id) report.warn("a module variable has id 0, which names no simulator variable");
    }
    // A module without variables passes too, with words of its own, since the list of ids would be
    // empty.
    if (report.outcome() == Outcome::pass)
        report.pass(session.moduleVariables().empty() ? "the gauge reads no module variable"
                                                      : "module variables " + ids + ", writable records of the module");
}
