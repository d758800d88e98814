#include "gauge_fixture.h"

#include <cstring>

namespace {
std::string modulePath;
}

void setGaugeModulePath(const std::string& path) { modulePath = path; }
const std::string& gaugeModulePath() { return modulePath; }

void GaugeTest::SetUp() {
    std::string error;
    ASSERT_TRUE(loadGaugeModule(modulePath, host.services(), placement_, &module, &error))
        << modulePath << ": " << error;
    gauge = findGauge(module, gaugeName_);
    ASSERT_NE(gauge, nullptr) << modulePath << " holds no gauge named " << gaugeName_;
}

void GaugeTest::TearDown() {
    EXPECT_NO_CONTRACT_ERRORS(host);
    unloadGaugeModule(&module);
}

void GaugeTest::start(uint32_t installParameter) {
    gauge->onInstall(installParameter);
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
    return std::string(element->textBuffer, strnlen(element->textBuffer, element->maximumTextLength + 1));
}
