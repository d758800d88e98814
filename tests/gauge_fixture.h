// A test fixture that loads the module under test into a fresh stand-in host
// for every test and unloads it afterwards, so each test starts from the
// records' load state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gauge_module_file.h"
#include "stand_in_host.h"

void setGaugeModulePath(const std::string& path);
const std::string& gaugeModulePath();

class GaugeTest : public testing::Test {
protected:
    explicit GaugeTest(const char* gaugeName, LoadPlacement placement = LoadPlacement::preferredBase)
        : gaugeName_(gaugeName), placement_(placement) {}

    void SetUp() override;
    void TearDown() override;

    // The host's normal start: install with a parameter, then initialise.
    void start(uint32_t installParameter = 0);
    // Runs `passes` update passes.
    void update(int passes = 1);

    BitmapElement* background() const;
    TextElement* textElement(int index) const;
    std::string text(int index) const;

    StandInHost host;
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
        for (const std::string& error : (host).contractErrors()) errors += "  " + error + "\n"; \
        EXPECT_TRUE(errors.empty()) << "the host saw broken contracts:\n" << errors;          \
    } while (0)
