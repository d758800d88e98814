// A test fixture that loads the module under test into a fresh stand-in host
// for every test and unloads it afterwards, so each test starts from the
// records' load state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "record_snapshot.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/panel_window.h"
#include "stand_in/stand_in_host.h"

void setGaugeModulePath(const std::string& path);

// Bit for bit, so -0 differs from +0 and a NaN equals the same NaN.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reserved fields of the records are zero at load.
inline bool allZero(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        if (p[i]) return false;
    return true;
}
// The module's path in UTF-8, as the stand-in host takes it.
const std::string& gaugeModulePath();
// The same path in the ANSI code page, as Windows' A functions and the module's
// own sound player (GetModuleHandleA) take it.
std::string gaugeModulePathInCodePage();
// Loads a module by its UTF-8 path through the wide API: the code page may lack
// a letter of it, and LoadLibraryA would then look for another file.
HMODULE loadLibraryByUtf8Path(const std::string& path);

class GaugeTest : public testing::Test {
protected:
    // A null gaugeName takes the module's first gauge.
    explicit GaugeTest(const char* gaugeName, LoadPlacement placement = LoadPlacement::preferredBase)
        : gaugeName_(gaugeName), placement_(placement) {}

    void SetUp() override;
    void TearDown() override;

    // Loads the module as the host does (the entry routine, the host's
    // services written into ImportTable, moduleInit) and finds the gauge;
    // SetUp does it, a test that has unloaded the module may do it again.
    void load();
    // Installs and initialises the gauge to learn where the records it hands
    // the services lie, unloads it, takes the snapshot of its records in
    // their load state and loads it again. The gauge is not yet installed.
    std::unique_ptr<RecordSnapshot> reloadAfterRecordSnapshot(TextElementChanges allowed);

    // The host's normal start: install with a parameter, then initialise.
    void start(uint32_t installParameter = 0);
    // onInitialise with the panel window active, as the simulator's panel is.
    void initialise();
    // Runs `passes` update passes.
    void update(int passes = 1);

    BitmapElement* background() const;
    // Addresses as the host's trace records them.
    uint32_t firstElementAddress() const { return reinterpret_cast<uintptr_t>(background()); }
    uint32_t descriptorAddress() const { return reinterpret_cast<uintptr_t>(gauge); }
    uint32_t regionListAddress() const;        // as given to installMouseRegions
    uint32_t imagePlus4() const;               // four bytes into the host's image record
    uint32_t variableAddress(uint32_t id) const;  // a module variable, as given to the variable services

    // The calls recorded since the last clearRecords, compared by service,
    // arguments and variable id.
    void expectCalls(const std::vector<ServiceCall>& expected) const;
    static ServiceCall variableCall(HostService service, uint32_t address, uint32_t id);

    TextElement* textElement(int index) const;
    std::string text(int index) const;

    StandInHost host;
    HWND window = nullptr;  // the panel window, active before the gauge starts
    LoadedGaugeModule module;
    GaugeDescriptor* gauge = nullptr;

private:
    const char* gaugeName_;
    LoadPlacement placement_;
};

// Fails the test with the host's words when it saw a broken contract.
#define EXPECT_NO_CONTRACT_ERRORS(host)                                        \
    do {                                                                       \
        std::string errors;                                                    \
        for (const ContractError& error : (host).contractErrors()) errors += "  " + error.words + "\n"; \
        EXPECT_TRUE(errors.empty()) << "the host saw broken contracts:\n" << errors;          \
    } while (0)
