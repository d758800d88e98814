// Mouse handlers get whatever the host's mouse code passes: the checker calls
// each with arbitrary words and clicks all over and around its region.
#include <set>

#include "checks.h"
#include "fed_values.h"
#include "harness/gauge_session.h"

// Calls each handler directly with fixed extremes and with generated words, then clicks through
// the host. What a handler returns is not judged, just listed; failures come from what the session
// and the host report.
void checkMouseHandlers(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    ArbitraryWords words(options.seed);
    int handlers = 0, calls = 0, clicks = 0;
    std::set<uint32_t> results;
    std::set<std::string> services;
    // Has to follow every handler call and click, so that the services called are noted before the
    // next one. The set keeps each description once.
    auto noteServices = [&] {
        for (const ServiceCall& call : session.host().calls()) services.insert(describeCall(call));
        session.collectHostErrors();
    };
    for (SessionGauge& gauge : session.gauges()) {
        // The gauge is installed, initialised and has made a pass before a handler runs, and is
        // killed after its last region.
        session.start(gauge);
        session.pass(gauge);
        session.collectHostErrors();
        for (const MouseRegion* region : session.handlerRegions(gauge)) {
            ++handlers;
            const uint32_t fixed[][2] = {{0, 0},
                                         {0xFFFFFFFF, 0xFFFFFFFF},
                                         {0x80000000, 0x7FFFFFFF},
                                         {0x7FFFFFFF, 0x80000000},
                                         {0x000F0032, region->eventMask},
                                         {0xFFFFFFFF, 0}};
            for (const auto& pair : fixed) {
                results.insert(session.callMouseHandler(gauge, region, pair[0], pair[1]));
                ++calls;
                noteServices();
            }
            for (int i = 0; i < 64 * options.repeat; ++i) {
                // Two declarators are evaluated in order, so first gets the earlier word; as
                // arguments of one call the order would be open.
                const uint32_t first = words.next(), second = words.next();
                results.insert(session.callMouseHandler(gauge, region, first, second));
                ++calls;
                noteServices();
            }
            // Clicks through the host, inside, on the edges of and just outside the region.
            const uint32_t flags[] = {region->eventMask, 0xFFFFFFFF, 0x00000001};
            // Starts 2 outside the region and steps by 3. With y = 10 and a height of 20 it clicks
            // at 8, 11 and on to 32, nine rows, with three flags at each point.
            for (int32_t y = region->y - 2; y <= region->y + region->height + 2; y += 3)
                for (int32_t x = region->x - 2; x <= region->x + region->width + 2; x += 3)
                    for (uint32_t flag : flags) {
                        session.host().click(x, y, flag);
                        ++clicks;
                        noteServices();
                    }
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() != Outcome::pass) return;
    // Having no handler is a pass, with its own message.
    if (!handlers) {
        report.pass("the gauge has no mouse handler");
        return;
    }
    std::string returned, called;
    for (uint32_t result : results) returned += (returned.empty() ? "" : ", ") + std::to_string(result);
    for (const std::string& service : services) called += (called.empty() ? "" : "; ") + service;
    report.pass(std::to_string(handlers) + " handler(s), " + std::to_string(calls) + " calls with arbitrary arguments and " +
                std::to_string(clicks) + " clicks in and around the region: returned " + returned + "; called " +
                (called.empty() ? "no service" : called));
}
