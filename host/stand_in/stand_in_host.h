// The stand-in for the simulator's panel system: it offers the service slots a
// gauge calls, gives text elements their buffers, runs the callbacks, keeps
// mouse regions and answers variables from a table the caller controls.
//
// It records every service call, in order, and treats a broken contract (a
// slot it does not offer, text longer than an element's maximum, a damaged
// guard after a buffer, an x87 control word not handed back) as an error that
// the caller sees in contractErrors(), with the element named as every tool
// names it ("Tavrin 1"). The element trees it is handed it reads through the
// record walk, so it never follows a pointer out of the module.
//
// The service slots carry no context, so one host is active at a time: the
// last one constructed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "loaded_module.h"
#include "record_walk.h"
#include "service_trace.h"

// The host's own record for an installed bitmap element; modules see only its address.
struct ImageRecord {
    uint32_t signature;  // imageRecordSignature
    uint32_t pointedToByModules;
    BitmapElement* element;
};
constexpr uint32_t imageRecordSignature = 0x474D4948;  // "HIMG"

// The mouse flags a click carries, in the simulator's bits: the one bit a
// region's event mask must hold for a click to reach its handler (Quillet's
// click region asks for it).
constexpr uint32_t clickMouseFlags = 0x20000000;

// One run of a text element's callback inside updateElements.
struct CallbackRun {
    TextElement* element;
    double argument;
    double result;
    std::string text;  // the buffer as the callback left it
};

// One run of a mouse handler from click().
struct HandlerRun {
    const MouseRegion* region;
    uint32_t result;
};

// A broken contract, in words that name the element it concerns.
struct ContractError {
    const void* element = nullptr;  // the element, or null when it concerns none
    std::string words;              // "Tavrin 1 wrote past its buffer of 4 bytes"
};

// How the host calls into a module's text callbacks and mouse handlers. The
// default calls them directly; a tool that watches every call into a module
// (the checker) puts its own caller in.
class ModuleCaller {
public:
    virtual ~ModuleCaller() = default;
    // `name` is the element's ("Tavrin 1").
    virtual double callText(TextElement* element, const std::string& name, double argument) = 0;
    // `record` is the region's place in its list, from 1.
    virtual uint32_t callHandler(const MouseRegion* region, int record, uint32_t point, uint32_t flags) = 0;
};

// A text buffer a host retired at killElements, in words ("the text buffer of
// Tavrin 1, which the host made read-only at killElements"), for naming a
// fault there: into `text`, without the heap; false for any other address.
bool retiredTextBufferAt(uintptr_t address, char* text, size_t room);

class StandInHost {
public:
    StandInHost();
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    HostServices* services() { return &services_; }
    // Makes this host the one the service slots reach: a panel of several
    // modules keeps one host per module and activates it around each call.
    void activate();

    // Simulator variables; an id the table does not hold reads 0.0.
    void setVariable(uint32_t id, double value) { variables_[id] = value; }
    double variable(uint32_t id) const;

    // What queryElements answers.
    void setQueryResult(uint32_t result) { queryResult_ = result; }

    const std::vector<ServiceCall>& calls() const { return calls_; }
    const std::vector<CallbackRun>& callbackRuns() const { return callbackRuns_; }
    const std::vector<HandlerRun>& handlerRuns() const { return handlerRuns_; }
    const std::vector<ContractError>& contractErrors() const { return contractErrors_; }
    // The text element whose callback is running ("Tavrin 1"), or ""; after a
    // crash in a callback it still names that element.
    const std::string& callbackRunning() const { return callbackRunning_; }
    void clearRecords();

    // From killElements to the next initialiseElements or installElements, the
    // text buffers of the tree killed are read-only, so a gauge that writes into
    // one after its kill faults there, in the routine that wrote, instead of
    // writing into memory the host may have given to something else. Set
    // before the first installElements.
    void retireTextBuffersAtKill(bool retire) { retire_ = retire; }

    // Who calls the callbacks and handlers (null: the host itself, directly).
    void setCaller(ModuleCaller* caller) { caller_ = caller; }

    // The guard bytes that follow every text buffer.
    static constexpr size_t guardBytes = 16;
    static constexpr uint8_t guardByte = 0xA5;

    // The image record installElements stored for a bitmap element, or null.
    ImageRecord* imageRecordFor(const BitmapElement* element) const;
    // A text element installed, its name, and the buffer the host gave it: the
    // element's text buffer field is the host's, which a gauge only reads.
    struct TextRoom {
        uint8_t* buffer;
        size_t bytes;  // with the terminating zero
    };
    struct InstalledText {
        TextElement* element;
        std::string name;  // "Tavrin 1"
        TextRoom room;
    };
    // The text elements of the latest tree installed, in tree order.
    const std::vector<InstalledText>& installedTexts() const { return latest().texts; }
    const std::vector<WalkedElement>& installedTree() const { return latest().tree; }
    // The text in the buffer the host gave an installed text element, read
    // within the room it gave, whatever the module has done to its record
    // since; "" for an element it gave none.
    std::string installedText(const TextElement* element) const;
    // What an installed text element shows: what was written through the
    // buffer the host gave it, within that buffer's room, wherever the
    // module's record points now; nothing for an element never installed.
    std::optional<std::string> shownText(const TextElement* element) const;
    // Each text element whose buffer address was not the host's after its
    // callback, in words, once each, in the order seen. Not a contract error:
    // a host may give an element a buffer anew (a test that stands in for one
    // does), so the tools that show the panel say it, and check's own watch.
    const std::vector<std::string>& movedTextBuffers() const { return movedTextBufferWords_; }
    // The name every tool gives an installed element ("Tavrin 1"), or its address in words.
    std::string elementName(const void* element) const;

    // The mouse region list installMouseRegions was last given (null before
    // that), and whether it is registered now, so that a click reaches it.
    const MouseRegion* installedMouseRegions() const { return mouseRegions_; }
    bool mouseRegionsRegistered() const { return mouseRegionsRegistered_; }
    // The module variables: every record handed to initialiseVariable, each
    // once, in the order first seen. They are static records of the module.
    const std::vector<HostVariable*>& moduleVariables() const { return moduleVariables_; }

    // A click at a point of the gauge (pixels from its top-left corner) runs the
    // handler of the innermost registered region under it. False when none did.
    bool click(int32_t x, int32_t y, uint32_t mouseFlags = clickMouseFlags);

    // Called by the services; public so the slot functions can reach them.
    void record(ServiceCall call) { calls_.push_back(std::move(call)); }
    void contractError(std::string what, const void* element = nullptr) {
        contractErrors_.push_back(ContractError{element, std::move(what)});
    }
    uint32_t queryElements(ElementCommon* first);
    void installElements(ElementCommon* first);
    void updateElements(ElementCommon* first);
    void initialiseElements(ElementCommon* first);
    void killElements(ElementCommon* first);
    // False when no record lies there to read.
    bool fillVariable(HostVariable* variable);
    void noteModuleVariable(HostVariable* variable);
    void installMouseRegions(MouseRegion* list, void* imagePlus4);
    void registerMouseRegions(MouseRegion* list, bool registered);

private:
    // The memory a record at this address lies in: its module's image, or the host's own.
    const RecordMemory& memoryOf(const void* record);
    std::vector<WalkedElement> walkTree(ElementCommon* first);
    // A tree installElements was handed, as the walk read it, and what the
    // host gave its elements. A host keeps every tree it was handed (the bench
    // installs a copy of a gauge's tree beside the gauge's own), each under
    // its first element; the accessors above tell of the latest.
    struct InstalledTree {
        std::vector<WalkedElement> tree;
        std::vector<InstalledText> texts;
        std::vector<BitmapElement*> bitmaps;
        bool retired = false;  // killed, its text buffers read-only
    };
    // Read-only or writable again, with the words a fault there is named by.
    void protectTextBuffers(InstalledTree& tree, bool retired);
    void installElement(const WalkedElement& walked, InstalledTree& tree);
    const InstalledTree& latest() const;
    // The tree whose first element this is, or null.
    InstalledTree* treeOf(uint32_t first);
    void runTextCallback(const InstalledText& text);
    void checkTextBuffer(const InstalledText& text, const char* when);

    HostServices services_;
    std::map<uint32_t, double> variables_;
    uint32_t queryResult_ = 0;
    std::vector<ServiceCall> calls_;
    std::vector<CallbackRun> callbackRuns_;
    std::vector<HandlerRun> handlerRuns_;
    std::vector<ContractError> contractErrors_;
    ModuleCaller* caller_ = nullptr;
    ModuleImage image_;  // of the module whose records the host was handed last
    ProcessMemory processMemory_;

    std::vector<std::unique_ptr<ImageRecord>> images_;
    std::vector<std::unique_ptr<uint8_t[]>> textBuffers_;
    bool retire_ = false;
    std::vector<std::pair<void*, size_t>> pageBuffers_;  // with retire_: each text buffer on pages of its own
    std::vector<const TextElement*> movedTextBuffers_;  // told once each: their buffer address was changed
    std::vector<std::string> movedTextBufferWords_;
    std::vector<InstalledTree> trees_;
    size_t latest_ = 0;

    std::vector<HostVariable*> moduleVariables_;
    std::string callbackRunning_;
    MouseRegion* mouseRegions_ = nullptr;
    bool mouseRegionsRegistered_ = false;
};

// The active host, or null.
StandInHost* activeHost();

// A module that calls a slot the host does not offer ends the process; this
// is how it is told first ("the module called host service slot 30, which
// the host does not offer"). Without one, it goes to standard error.
void reportUnofferedSlotsThrough(void (*report)(const char* what));

// The x87 control word, read and set from the host's side.
uint16_t hostX87ControlWord();
void setHostX87ControlWord(uint16_t word);
