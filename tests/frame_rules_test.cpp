// What the frame promises a host, the same for every gauge built on it, tried
// on the built module this program is given: each service call goes through
// the address ImportTable holds at that moment, the module never writes the
// table, and its linkage routines call no service.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "relayed_services.h"

namespace {

class FrameRules : public GaugeTest {
protected:
    FrameRules() : GaugeTest(nullptr) {}

    struct Step {
        const char* what;
        std::function<void()> run;
    };

    // A gauge's whole life in a host: reopened once, queried, drawn and
    // clicked on (a gauge without a region under the point ignores the click).
    std::vector<Step> lifecycle() {
        return {
            {"onInstall", [this] { gauge->onInstall(0x1234); }},
            {"onInitialise", [this] { initialise(); }},
            {"the first onUpdate", [this] { update(); }},
            {"the second onUpdate", [this] { update(); }},
            {"onRender", [this] { gauge->onRender(7); }},
            {"onDraw", [this] { gauge->onDraw(); }},
            {"onQuery", [this] { gauge->onQuery(); }},
            {"a click", [this] { host.click(10, 10); }},
            {"onKill", [this] { gauge->onKill(); }},
            {"onInitialise after onKill", [this] { initialise(); }},
            {"onUpdate after the reopening", [this] { update(); }},
            {"the second onKill", [this] { gauge->onKill(); }},
        };
    }
};

// The host moves its service record after every call, between two copies: a
// module that used an address it had read before would reach the old one.
class MovingServiceRecord {
public:
    MovingServiceRecord(StandInHost& host, ImportEntry* table) : relay_(host), table_(table) {
        relay_.putInto(table, 0);
        relay_.beforeCall = [this](int copy, HostService service, const std::vector<uint32_t>&) {
            ++relayed_;
            if (copy != named_)
                stale_ += std::string("  ") + serviceName(service) +
                          " came through the record the table named before the host moved it\n";
            if (table_[0].address != relay_.copy(named_)) tableChanged_ = true;
            named_ = 1 - named_;
            table_[0].address = relay_.copy(named_);
        };
    }

    // The calls since the last clear that did not come through the record the table named.
    const std::string& stale() const { return stale_; }
    // The calls that reached either copy; a call through the host's own record, which the table
    // no longer names, reaches neither.
    size_t relayed() const { return relayed_; }
    // Whether the table held something other than what the host last wrote at a call.
    bool tableChangedBetweenCalls() const { return tableChanged_; }
    HostServices* lastWritten() { return relay_.copy(named_); }
    // Writes the address again, as a host may at any time.
    void rewrite() { table_[0].address = lastWritten(); }
    void clear() {
        stale_.clear();
        relayed_ = 0;
    }

private:
    RelayedServices relay_;
    ImportEntry* table_;
    int named_ = 0;
    std::string stale_;
    size_t relayed_ = 0;
    bool tableChanged_ = false;
};

TEST_F(FrameRules, EveryServiceCallReadsTheAddressAfresh) {
    MovingServiceRecord moving(host, module.importTable);
    for (const Step& step : lifecycle()) {
        SCOPED_TRACE(step.what);
        host.clearRecords();
        moving.clear();
        moving.rewrite();
        step.run();
        EXPECT_EQ(moving.stale(), "") << "calls of this step:\n" << describeCalls(host.calls());
        EXPECT_EQ(moving.relayed(), host.calls().size())
            << "calls that reached the host's own record, which the table no longer named:\n"
            << describeCalls(host.calls());
    }
}

TEST_F(FrameRules, TheModuleNeverWritesItsImportTable) {
    auto expectTableHolds = [this](const void* address, const char* after) {
        EXPECT_EQ(module.importTable[0].moduleId, hostServicesModuleId) << after;
        EXPECT_EQ(module.importTable[0].address, address) << after;
        EXPECT_EQ(module.importTable[1].moduleId, 0u) << after;
        EXPECT_EQ(module.importTable[1].address, nullptr) << after;
    };
    expectTableHolds(host.services(), "after the load and moduleInit");
    // Held, so the table can still be read once moduleDeinit has run.
    HMODULE held = loadLibraryByUtf8Path(gaugeModulePath());
    ASSERT_EQ(held, module.module);
    const ImportEntry* table = module.importTable;
    {
        MovingServiceRecord moving(host, module.importTable);
        for (const Step& step : lifecycle()) {
            step.run();
            expectTableHolds(moving.lastWritten(), step.what);
            moving.rewrite();
        }
        EXPECT_FALSE(moving.tableChangedBetweenCalls());
    }
    unloadGaugeModule(&module);
    EXPECT_EQ(table[0].address, host.services()) << "after moduleDeinit";
    EXPECT_TRUE(table[1].moduleId == 0 && table[1].address == nullptr) << "after moduleDeinit";
    FreeLibrary(held);
}

TEST_F(FrameRules, ModuleInitAndModuleDeinitCallNoService) {
    // The load wrote the host's address into the table before moduleInit ran.
    EXPECT_TRUE(host.calls().empty()) << "moduleInit called:\n" << describeCalls(host.calls());
    start();
    update();
    gauge->onKill();
    host.clearRecords();
    unloadGaugeModule(&module);
    EXPECT_TRUE(host.calls().empty()) << "moduleDeinit called:\n" << describeCalls(host.calls());
}

}  // namespace
