/*
 * Plays the host towards a gauge module in the same process: it fills a table of service
 * functions, and the services it offers record the module's calls and act on the current
 * StandInHost. Installing walks the element tree and gives bitmaps image records and texts guarded
 * buffers; updating runs the text callbacks and checks those buffers; killing can make them
 * read-only until the next initialise. Mouse regions must be installed and then registered before
 * a click reaches a handler. The service functions get no object pointer, so they find their host
 * through one file-wide pointer.
 */
#include "stand_in_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include "common/exit_code.h"
#include "common/input_limits.h"
#include "common/text_format.h"
#include "record_names.h"

namespace {

// The host last constructed or activated. It must be set before a module calls an offered service,
// since those functions go straight through it.
StandInHost* currentHost = nullptr;

// Keeps the low 32 bits, which is the whole address in a 32-bit process.
uint32_t word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

void recordCall(HostService service, std::vector<uint32_t> arguments) {
    currentHost->record(ServiceCall{service, std::move(arguments)});
}

// Records first and acts second, so a call that fails midway is already in the list. The variable
// services turn this round, because their entry holds the value that was stored.
uint32_t HOST_CALL serveQueryElements(ElementCommon* first) {
    recordCall(HostService::queryElements, {word(first)});
    return currentHost->queryElements(first);
}

uint32_t HOST_CALL serveInstallElements(ElementCommon* first, uint32_t parameter) {
    recordCall(HostService::installElements, {word(first), parameter});
    currentHost->installElements(first);
    return 0;
}

uint32_t HOST_CALL serveInitialiseElements(ElementCommon* first) {
    recordCall(HostService::initialiseElements, {word(first)});
    currentHost->initialiseElements(first);
    return 0;
}

uint32_t HOST_CALL serveUpdateElements(ElementCommon* first) {
    recordCall(HostService::updateElements, {word(first)});
    currentHost->updateElements(first);
    return 0;
}

// Rendering, like drawing below, is only recorded: the elements are not touched and the module
// gets 0.
uint32_t HOST_CALL serveRenderElements(ElementCommon* first, uint32_t parameter) {
    recordCall(HostService::renderElements, {word(first), parameter});
    return 0;
}

uint32_t HOST_CALL serveDrawElements(ElementCommon* first) {
    recordCall(HostService::drawElements, {word(first)});
    return 0;
}

uint32_t HOST_CALL serveKillElements(ElementCommon* first) {
    recordCall(HostService::killElements, {word(first)});
    currentHost->killElements(first);
    return 0;
}

// The buffers retired now, read by the guard while a fault is named: fixed
// records, a range written before it is marked used.
struct RetiredBuffer {
    // A begin of 0 marks a free record, so begin is written last: a reader that sees it set finds
    // the end and the name already in place.
    volatile uintptr_t begin, end;
    char name[96];
};
RetiredBuffer retiredBuffers[256];

// Drops any record with the same start first, so a buffer has at most one, and a call with retired
// false only removes it. When all the records are in use the new range is not noted, and
// retiredTextBufferAt does not find it.
void noteRetired(uintptr_t begin, size_t bytes, const std::string& name, bool retired) {
    for (RetiredBuffer& buffer : retiredBuffers)
        if (buffer.begin == begin) buffer.begin = buffer.end = 0;
    if (!retired) return;
    for (RetiredBuffer& buffer : retiredBuffers)
        if (!buffer.begin) {
            std::snprintf(buffer.name, sizeof buffer.name, "%s", name.c_str());
            buffer.end = begin + bytes;
            buffer.begin = begin;
            return;
        }
}

uint32_t HOST_CALL serveInstallMouseRegions(MouseRegion* list, GaugeDescriptor* descriptor, void* imagePlus4) {
    recordCall(HostService::installMouseRegions, {word(list), word(descriptor), word(imagePlus4)});
    currentHost->installMouseRegions(list, imagePlus4);
    return 0;
}

uint32_t HOST_CALL serveRegisterMouseRegions(MouseRegion* list, GaugeDescriptor* descriptor) {
    recordCall(HostService::registerMouseRegions, {word(list), word(descriptor)});
    currentHost->registerMouseRegions(list, true);
    return 0;
}

uint32_t HOST_CALL serveUnregisterMouseRegions(MouseRegion* list, GaugeDescriptor* descriptor) {
    recordCall(HostService::unregisterMouseRegions, {word(list), word(descriptor)});
    currentHost->registerMouseRegions(list, false);
    return 0;
}

uint32_t HOST_CALL serveSendEvent(uint32_t event, uint32_t parameter) {
    recordCall(HostService::sendEvent, {event, parameter});
    return 0;
}

// Fills before recording, so that the entry can show the value. The record is read only if
// fillVariable found one there; otherwise the entry keeps id 0 and value 0.0.
uint32_t HOST_CALL serveVariable(HostService service, HostVariable* variable) {
    const bool readable = currentHost->fillVariable(variable);
    ServiceCall call{service, {word(variable)}};
    if (readable) {
        call.variableId = variable->id;
        call.variableValue = variable->value;
    }
    currentHost->record(std::move(call));
    return 0;
}

uint32_t HOST_CALL serveInitialiseVariable(HostVariable* variable) {
    currentHost->noteModuleVariable(variable);
    return serveVariable(HostService::initialiseVariable, variable);
}

uint32_t HOST_CALL serveRefreshVariable(HostVariable* variable) {
    return serveVariable(HostService::refreshVariable, variable);
}

void (*unofferedSlotReport)(const char* what) = nullptr;

// A slot the host does not offer. Its callee-pops convention means a wrong
// guess at its arguments would wreck the caller's stack, so the only safe
// answer is to stop the process and say which slot it was.
template <int slot>
uint32_t HOST_CALL unofferedSlot() {
    char what[100];
    std::snprintf(what, sizeof what, "the module called host service slot %d, which the host does not offer", slot);
    if (unofferedSlotReport) {
        unofferedSlotReport(what);
    } else {
        std::fprintf(stderr, "contract error: %s\n", what);
        std::fflush(stderr);
    }
    // Reached also when the report function returns, so control does not go back to the module.
    ExitProcess(exitUnofferedSlot);
}

// Treats the service record as an array of pointers, which needs it to be laid out as that many
// consecutive slots. Each slot gets its own instance of unofferedSlot, because the function knows
// its number only from the template argument.
template <int... slots>
void fillUnofferedSlots(HostServices* services, std::integer_sequence<int, slots...>) {
    void** table = reinterpret_cast<void**>(services);
    ((table[slots] = reinterpret_cast<void*>(&unofferedSlot<slots>)), ...);
}

}  // namespace

StandInHost* activeHost() { return currentHost; }

void reportUnofferedSlotsThrough(void (*report)(const char* what)) { unofferedSlotReport = report; }

StandInHost::StandInHost() {
    // Must come before the assignments below: it writes to every slot, and would otherwise replace
    // the offered services as well.
    fillUnofferedSlots(&services_, std::make_integer_sequence<int, hostServicesSlotCount>{});
    services_.queryElements = serveQueryElements;
    services_.installElements = serveInstallElements;
    services_.initialiseElements = serveInitialiseElements;
    services_.updateElements = serveUpdateElements;
    services_.renderElements = serveRenderElements;
    services_.drawElements = serveDrawElements;
    services_.killElements = serveKillElements;
    services_.installMouseRegions = serveInstallMouseRegions;
    services_.registerMouseRegions = serveRegisterMouseRegions;
    services_.unregisterMouseRegions = serveUnregisterMouseRegions;
    services_.sendEvent = serveSendEvent;
    services_.initialiseVariable = serveInitialiseVariable;
    services_.refreshVariable = serveRefreshVariable;
    currentHost = this;
}

void StandInHost::activate() { currentHost = this; }

StandInHost::~StandInHost() {
    // Destroying a host that is not the active one leaves the active one in place.
    if (currentHost == this) currentHost = nullptr;
    for (const auto& [pages, bytes] : pageBuffers_) {
        // The range is forgotten before its pages are released, since a later allocation may get
        // the same addresses and would be named as this buffer.
        noteRetired(reinterpret_cast<uintptr_t>(pages), bytes, "", false);
        VirtualFree(pages, 0, MEM_RELEASE);
    }
}

// Formats into the caller's room from fixed records, without building a string. The range covers
// the text and its guard bytes only; the protection works by whole pages, so an address further on
// in the last page gives false.
bool retiredTextBufferAt(uintptr_t address, char* text, size_t room) {
    for (const RetiredBuffer& buffer : retiredBuffers)
        if (buffer.begin && address >= buffer.begin && address < buffer.end) {
            std::snprintf(text, room, "the text buffer of %s, which the host made read-only at killElements", buffer.name);
            return true;
        }
    return false;
}

// Makes the buffers writable again. A first element that begins no installed tree is passed over
// without an error, here and in killElements.
void StandInHost::initialiseElements(ElementCommon* first) {
    if (InstalledTree* tree = treeOf(word(first))) protectTextBuffers(*tree, false);
}

void StandInHost::killElements(ElementCommon* first) {
    if (InstalledTree* tree = treeOf(word(first))) protectTextBuffers(*tree, true);
}

void StandInHost::protectTextBuffers(InstalledTree& tree, bool retired) {
    // Without retire_ nothing is ever protected. The second test makes a repeated kill or
    // initialise do nothing.
    if (!retire_ || tree.retired == retired) return;
    tree.retired = retired;
    for (const InstalledText& text : tree.texts) {
        DWORD was = 0;
        const size_t bytes = text.room.bytes + guardBytes;
        VirtualProtect(text.room.buffer, bytes, retired ? PAGE_READONLY : PAGE_READWRITE, &was);
        noteRetired(reinterpret_cast<uintptr_t>(text.room.buffer), bytes, text.name, retired);
    }
}

// An id without a value reads as 0.0 and is not added to the map.
double StandInHost::variable(uint32_t id) const {
    auto found = variables_.find(id);
    return found == variables_.end() ? 0.0 : found->second;
}

// Empties what was observed and keeps the trees, buffers, variables and mouse regions, so the
// module can go on without a new install.
void StandInHost::clearRecords() {
    calls_.clear();
    callbackRuns_.clear();
    handlerRuns_.clear();
    contractErrors_.clear();
}

// latest_ means something only once a tree exists. Before that callers get a shared empty tree,
// whose lists they can loop over without a check.
const StandInHost::InstalledTree& StandInHost::latest() const {
    static const InstalledTree none;
    return trees_.empty() ? none : trees_[latest_];
}

// A tree is known by the address of its first element, and one whose walk found nothing is never
// matched. The pointer leads into trees_ and holds only until that vector grows.
StandInHost::InstalledTree* StandInHost::treeOf(uint32_t first) {
    for (InstalledTree& installed : trees_)
        if (!installed.tree.empty() && installed.tree.front().address == first) return &installed;
    return nullptr;
}

ImageRecord* StandInHost::imageRecordFor(const BitmapElement* element) const {
    for (const auto& image : images_)
        if (image->element == element) return image.get();
    return nullptr;
}

uint32_t StandInHost::queryElements(ElementCommon*) { return queryResult_; }

// Picks the memory a record is read through: the module image already at hand, then addresses
// remembered as lying outside modules, then a question to Windows. An address in another module
// replaces image_, so a reference returned earlier then shows the new image; use it before the
// next call.
const RecordMemory& StandInHost::memoryOf(const void* record) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
    if (image_.size() && image_.contains(address, 1)) return image_;
    if (processMemory_.holds(address)) return processMemory_;
    HMODULE holder = nullptr;
    // The flags make the second argument an address instead of a name and leave the module's
    // reference count alone, so no FreeLibrary is owed.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const wchar_t*>(record), &holder)) {
        image_ = imageOfLoadedModule(holder);
        if (image_.size()) return image_;
    } else {
        processMemory_.remember(address);
    }
    return processMemory_;
}

std::vector<WalkedElement> StandInHost::walkTree(ElementCommon* first) {
    const RecordMemory& memory = memoryOf(first);
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first));
    std::vector<RecordProblem> problems;
    std::vector<WalkedElement> tree = walkElementTree(memory, address, gaugeNameAt(memory, address), &problems);
    // Problems are reported, but the elements the walk did reach are still returned and used.
    for (const RecordProblem& problem : problems) contractError("the element tree it was handed: " + problem.words);
    return tree;
}

std::string StandInHost::elementName(const void* element) const {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element));
    for (const InstalledTree& installed : trees_)
        for (const WalkedElement& walked : installed.tree)
            if (walked.address == address) return walked.name;
    return "the element at " + hexAddress(element);
}

void StandInHost::installElements(ElementCommon* first) {
    processMemory_.forget();
    InstalledTree installed;
    installed.tree = walkTree(first);
    for (const WalkedElement& walked : installed.tree) installElement(walked, installed);
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first));
    // Installing the same first element again replaces its tree in place, so the other trees keep
    // their index. The new tree is complete by then.
    if (InstalledTree* earlier = treeOf(address)) {
        *earlier = std::move(installed);
        // An index is kept and not a pointer, because push_back may move the trees.
        latest_ = static_cast<size_t>(earlier - trees_.data());
    } else {
        trees_.push_back(std::move(installed));
        latest_ = trees_.size() - 1;
    }
}

void StandInHost::installElement(const WalkedElement& walked, InstalledTree& installed) {
    auto* element = reinterpret_cast<ElementCommon*>(static_cast<uintptr_t>(walked.address));
    if (walked.isBitmap()) {
        auto* bitmap = reinterpret_cast<BitmapElement*>(element);
        ImageRecord* image = imageRecordFor(bitmap);
        if (!image) {
            // Held by unique_ptr so that its address stays put when images_ grows: the module
            // keeps this pointer in its element. A second install of the element finds the same
            // record again.
            images_.push_back(std::make_unique<ImageRecord>(ImageRecord{imageRecordSignature, 0, bitmap}));
            image = images_.back().get();
        }
        bitmap->imageRef = image;
        installed.bitmaps.push_back(bitmap);
    } else if (walked.isText()) {
        auto* text = reinterpret_cast<TextElement*>(element);
        // A module judged sound asks for no more; one that has changed its records since gets no buffer.
        if (walked.maximumTextLength > longestElementText) {
            contractError(walked.name + " asks for a text of up to " + groupedNumber(walked.maximumTextLength) +
                              " characters, more than the " + groupedNumber(longestElementText) +
                              " the host gives any text element",
                          text);
            // The text is left out of installed.texts, so updateElements does not run its
            // callback.
            return;
        }
        // Exactly the maximum length plus the terminating zero, then guard bytes.
        const size_t room = size_t{walked.maximumTextLength} + 1;
        uint8_t* buffer = nullptr;
        // VirtualProtect works on whole pages, so a buffer that will be made read-only needs pages
        // of its own; on the heap its neighbours would become read-only too.
        if (retire_) {
            buffer = static_cast<uint8_t*>(VirtualAlloc(nullptr, room + guardBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            if (!buffer) throw std::bad_alloc();
            pageBuffers_.push_back({buffer, room + guardBytes});
        } else {
            textBuffers_.push_back(std::make_unique<uint8_t[]>(room + guardBytes));
            buffer = textBuffers_.back().get();
        }
        std::memset(buffer, 0, room);
        // For a maximum of 20 characters room is 21, and the guard begins at buffer[21].
        // checkTextBuffer later looks there for any other value.
        std::memset(buffer + room, guardByte, guardBytes);
        text->textBuffer = reinterpret_cast<char*>(buffer);
        // The host keeps its own note of address and size. Later checks use this one, since the
        // module can overwrite the address in its element.
        installed.texts.push_back(InstalledText{text, walked.name, TextRoom{buffer, room}});
    }
    // An element of another kind the walk has named; the host leaves it be.
}

void StandInHost::updateElements(ElementCommon* first) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first));
    const InstalledTree* installed = treeOf(address);
    if (!installed) {
        // Never installed: its texts have no buffers to write into.
        for (const WalkedElement& walked : walkTree(first))
            if (walked.isText())
                contractError(walked.name + " was updated before it was installed",
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(walked.address)));
        return;
    }
    if (installed->retired) {
        // Its buffers are read-only until the next initialiseElements: no callback writes into them.
        for (const InstalledText& text : installed->texts)
            contractError(text.name + " was updated after killElements, before the next initialiseElements", text.element);
        return;
    }
    // Goes by the list made at install, in tree order, and does not walk again: a text the module
    // has linked in since then is not run.
    for (const InstalledText& text : installed->texts) runTextCallback(text);
}

// One round for one text: refresh its sources, run the callback, check what it left behind, and
// keep the argument, result and text as a CallbackRun.
void StandInHost::runTextCallback(const InstalledText& text) {
    TextElement* element = text.element;
    const std::string& name = text.name;
    if (!element->textBuffer) {
        contractError(name + " was updated before it was installed", element);
        return;
    }
    // A source with id 0 keeps the value it has. The first source's value becomes the callback's
    // argument whether or not it has an id.
    for (HostVariable& source : element->sources)
        if (source.id != 0) source.value = variable(source.id);
    const double argument = element->sources[0].value;
    // The x87 control word sets rounding and precision for the whole thread and outlasts the call,
    // so a change left by the callback would alter later arithmetic. It is compared afterwards,
    // reported and put back.
    const uint16_t controlWord = hostX87ControlWord();
    callbackRunning_ = name;
    // With a caller_ the call goes through it, otherwise straight to the module. callbackRunning_
    // names the text for as long as the module's code runs.
    const double result = caller_ ? caller_->callText(element, name, argument) : element->callback(argument);
    callbackRunning_.clear();
    if (hostX87ControlWord() != controlWord) {
        char words[96];
        std::snprintf(words, sizeof words, " left the x87 control word 0x%04X as 0x%04X", controlWord,
                      hostX87ControlWord());
        contractError(textCallbackOf(name) + words, element);
        setHostX87ControlWord(controlWord);
    }
    checkTextBuffer(text, "after its callback");
    // An element is named once, however often its callback runs: movedTextBuffers_ remembers it,
    // and clearRecords does not empty that list.
    if (element->textBuffer != reinterpret_cast<char*>(text.room.buffer) &&
        std::find(movedTextBuffers_.begin(), movedTextBuffers_.end(), element) == movedTextBuffers_.end()) {
        movedTextBuffers_.push_back(element);
        movedTextBufferWords_.push_back(name + " set its text buffer address to " + hexAddress(element->textBuffer) +
                                        " in its callback; the address is the host's, and the host shows what was "
                                        "written through the buffer it gave");
    }
    // Read from the host's own buffer, as sized at install, whatever the module has done to its record since.
    const char* shown = reinterpret_cast<const char*>(text.room.buffer);
    callbackRuns_.push_back(CallbackRun{element, argument, result, std::string(shown, strnlen(shown, text.room.bytes))});
}

std::optional<std::string> StandInHost::shownText(const TextElement* element) const {
    for (const InstalledTree& installed : trees_)
        for (const InstalledText& text : installed.texts)
            if (text.element == element) {
                const char* shown = reinterpret_cast<const char*>(text.room.buffer);
                // Stops one byte short of the room: with a maximum of 20 and no terminator, 20
                // characters are shown, while the CallbackRun above keeps all 21 bytes.
                return std::string(shown, strnlen(shown, text.room.bytes - 1));
            }
    return std::nullopt;
}

// An element without an installed buffer and an empty text both give an empty string here;
// shownText tells them apart.
std::string StandInHost::installedText(const TextElement* element) const { return shownText(element).value_or(""); }

void StandInHost::checkTextBuffer(const InstalledText& text, const char* when) {
    const size_t room = text.room.bytes;
    const uint8_t* buffer = text.room.buffer;
    const size_t length = strnlen(reinterpret_cast<const char*>(buffer), room);
    // strnlen returns room when it finds no zero. With room 21, a text of 20 gives 21 and passes,
    // while a missing terminator gives 22 and is reported.
    if (length + 1 > room)
        contractError(text.name + " " + when + " holds more than its maximum of " + std::to_string(room - 1) +
                          " characters",
                      text.element);
    for (size_t i = 0; i < guardBytes; ++i) {
        if (buffer[room + i] != guardByte) {
            contractError(text.name + " " + when + " wrote past its buffer of " + std::to_string(room) + " bytes",
                          text.element);
            // The guard is restored so that one overrun is reported once and not again at every
            // later check.
            std::memset(const_cast<uint8_t*>(buffer) + room, guardByte, guardBytes);
            break;
        }
    }
}

// A record the host cannot read or write is named, never touched: the host
// would crash on it, and the crash would name the host's code, not the record.
bool StandInHost::fillVariable(HostVariable* variable) {
    const RecordMemory& memory = memoryOf(variable);
    if (!memory.at(word(variable), sizeof *variable)) {
        contractError("a variable service was handed " + hexAddress(variable) + ", where no variable record lies");
        return false;
    }
    // Only a record in the module's image is asked whether it can be written; one in other process
    // memory is written directly below.
    if (&memory == &image_ && !image_.writable(word(variable), sizeof *variable)) {
        contractError("module variable " + std::to_string(variable->id) + " is read-only, and the host writes its value");
        // True although nothing was stored: the result says that the record can be read, and
        // serveVariable then records the value it already held.
        return true;
    }
    // The parameter hides the method of the same name, hence this->.
    variable->value = this->variable(variable->id);
    return true;
}

// Stores the address without following it, so it may run before fillVariable has judged the
// record. A repeated address is kept once.
void StandInHost::noteModuleVariable(HostVariable* variable) {
    for (const HostVariable* known : moduleVariables_)
        if (known == variable) return;
    moduleVariables_.push_back(variable);
}

void StandInHost::installMouseRegions(MouseRegion* list, void* imagePlus4) {
    mouseRegions_ = list;
    // A new list starts unregistered, so clicks do nothing until registerMouseRegions is called.
    mouseRegionsRegistered_ = false;
    bool pointsIntoAnImage = false;
    // Only bitmaps of the latest installed tree count. Each was given its image record in
    // installElement, so the lookup finds one; a record at 0x1000 accepts 0x1004.
    for (BitmapElement* bitmap : latest().bitmaps)
        if (imagePlus4 == reinterpret_cast<char*>(imageRecordFor(bitmap)) + 4) pointsIntoAnImage = true;
    if (!pointsIntoAnImage)
        contractError("installMouseRegions was given " + hexAddress(imagePlus4) +
                      ", not four bytes into an image record of installElements");
}

void StandInHost::registerMouseRegions(MouseRegion* list, bool registered) {
    if (list != mouseRegions_) contractError("mouse regions " + hexAddress(list) + " were never installed");
    mouseRegionsRegistered_ = registered;
}

// Sends one click to the innermost matching region and returns true only if a handler ran. The
// list is walked anew each time, so changes the module makes to its regions take effect.
bool StandInHost::click(int32_t x, int32_t y, uint32_t mouseFlags) {
    if (!mouseRegions_ || !mouseRegionsRegistered_) return false;
    const MouseRegionList regions = walkMouseRegions(
        memoryOf(mouseRegions_), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mouseRegions_)), "the gauge");
    const WalkedRegion* hit = nullptr;
    for (const WalkedRegion& region : regions.records) {
        if (region.kind != mouseRegionOpen || !region.handler) continue;
        // The right and bottom edges are outside: x 10 with width 20 covers 10 to 29. The sums are
        // made in 64 bits so that a large position plus width cannot overflow.
        const bool inside = x >= region.x && int64_t{x} < int64_t{region.x} + region.width && y >= region.y &&
                            int64_t{y} < int64_t{region.y} + region.height;
        if (inside && (region.eventMask & mouseFlags)) hit = &region;  // later regions lie inside earlier ones
    }
    if (!hit) return false;
    const auto* record = reinterpret_cast<const MouseRegion*>(static_cast<uintptr_t>(hit->address));
    const uint16_t controlWord = hostX87ControlWord();
    // y goes into the high half and x into the low half: x 5, y 3 gives 0x00030005. The mask keeps
    // the sign bits of a negative x out of y's half.
    const uint32_t point = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
    const uint32_t result =
        caller_ ? caller_->callHandler(record, hit->record, point, mouseFlags) : record->handler(point, mouseFlags);
    if (hostX87ControlWord() != controlWord) {
        contractError("a mouse handler did not hand back the x87 control word");
        setHostX87ControlWord(controlWord);
    }
    handlerRuns_.push_back(HandlerRun{record, result});
    return true;
}

// fnstcw stores the word without first waiting for pending floating-point exceptions, so reading
// it does not raise one.
uint16_t hostX87ControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

// Replaces the whole word, so a value read earlier brings back rounding, precision and exception
// masks together.
void setHostX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }
