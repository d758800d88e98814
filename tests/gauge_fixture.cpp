/*
 * Holds a gauge module's path for the whole test program and, for each test, loads that module
 * into the fixture's own host beside a panel window. SetUp makes the window and then calls load,
 * which fills module and gauge; the other methods use both without checking them, so they need a
 * load that succeeded. start runs onInstall before onInitialise, and update repeats onUpdate after
 * that. The element accessors return pointers into the gauge's own records, so fetch them again
 * after a reload.
 */
#include "gauge_fixture.h"

#include <windows.h>

#include <cstring>

#include "common/wide_text.h"

namespace {
std::string modulePath;
}

void setGaugeModulePath(const std::string& path) { modulePath = path; }
const std::string& gaugeModulePath() { return modulePath; }

std::string gaugeModulePathInCodePage() {
    const std::wstring wide = wideFromUtf8(modulePath);
    // A length of -1 makes the count include the terminating null: an 8-character ASCII path gives
    // 9, an empty one 1, a failed conversion 0. The last two both return an empty string.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string path(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &path[0], size, nullptr, nullptr);
    path.resize(static_cast<size_t>(size) - 1);
    return path;
}

HMODULE loadLibraryByUtf8Path(const std::string& path) { return LoadLibraryW(wideFromUtf8(path).c_str()); }

void GaugeTest::SetUp() {
    window = createActivePanelWindow();
    ASSERT_NE(window, nullptr) << "no panel window";
    load();
}

void GaugeTest::load() {
    std::string error;
    // A failed assertion leaves load at once, so no gauge is looked up in a module that did not
    // load.
    ASSERT_TRUE(loadGaugeModule(modulePath, host.services(), placement_, &module, &error))
        << modulePath << ": " << error;
    gauge = gaugeName_ ? findGauge(module, gaugeName_) : module.linkage->descriptors[0];
    ASSERT_NE(gauge, nullptr) << modulePath << " holds no gauge named " << (gaugeName_ ? gaugeName_ : "at all");
}

void GaugeTest::TearDown() {
    // Checked before the unload, so the errors reported are those seen up to the end of the test's
    // own calls.
    EXPECT_NO_CONTRACT_ERRORS(host);
    unloadGaugeModule(&module);
    destroyPanelWindow(window);
}

std::unique_ptr<RecordSnapshot> GaugeTest::reloadAfterRecordSnapshot(TextElementChanges allowed) {
    start();
    // Read while the gauge is started, because the places come from what the host holds by then;
    // the snapshot needs them after this load is gone.
    const ServiceRecordPlaces places = serviceRecordPlaces(module, host);
    gauge->onKill();
    unloadGaugeModule(&module);
    auto snapshot = std::make_unique<RecordSnapshot>(modulePath, places, allowed);
    load();
    EXPECT_EQ(module.module, snapshot->module()) << "the host's load is not the one the snapshot holds";
    return snapshot;
}

void GaugeTest::start(uint32_t installParameter) {
    gauge->onInstall(installParameter);
    initialise();
}

void GaugeTest::initialise() {
    EXPECT_TRUE(activatePanelWindow(window)) << "the panel window could not be made active";
    gauge->onInitialise();
}

void GaugeTest::update(int passes) {
    for (int i = 0; i < passes; ++i) gauge->onUpdate();
}

BitmapElement* GaugeTest::background() const { return reinterpret_cast<BitmapElement*>(gauge->elements[0]); }

TextElement* GaugeTest::textElement(int index) const {
    return reinterpret_cast<TextElement*>(background()->common.children[index]);
}

std::string GaugeTest::text(int index) const {
    const TextElement* element = textElement(index);
    if (!element->textBuffer) return std::string();
    // The buffer may lack a terminator, so the search for one stops after maximumTextLength + 1
    // bytes.
    return std::string(element->textBuffer, strnlen(element->textBuffer, element->maximumTextLength + 1));
}

uint32_t GaugeTest::regionListAddress() const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.installedMouseRegions()));
}

uint32_t GaugeTest::imagePlus4() const {
    return reinterpret_cast<uintptr_t>(host.imageRecordFor(background())) + 4;
}

uint32_t GaugeTest::variableAddress(uint32_t id) const {
    for (const HostVariable* variable : host.moduleVariables())
        if (variable->id == id) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(variable));
    // No module variable has this id.
    return 0;
}

void GaugeTest::expectCalls(const std::vector<ServiceCall>& expected) const {
    const auto& got = host.calls();
    bool same = got.size() == expected.size();
    // Order counts: call i must match expected call i, and the first mismatch ends the loop.
    for (size_t i = 0; same && i < got.size(); ++i)
        same = got[i].service == expected[i].service && got[i].arguments == expected[i].arguments &&
               got[i].variableId == expected[i].variableId;
    EXPECT_TRUE(same) << "expected:\n" << describeCalls(expected) << "got:\n" << describeCalls(got);
}

ServiceCall GaugeTest::variableCall(HostService service, uint32_t address, uint32_t id) {
    ServiceCall call{service, {address}};
    call.variableId = id;
    return call;
}
