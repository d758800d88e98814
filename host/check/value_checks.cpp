// Hostile values fed to the module: straight to every text callback, and
// through the host into every variable the gauge reads. The text must fit
// the element's maximum, the guard bytes the host keeps after each buffer
// must stay intact, and nothing may crash.
#include <cstring>

#include "checks.h"
#include "fed_values.h"
#include "harness/gauge_session.h"

namespace {

// Checks one text buffer after its callback ran and puts it right again.
void checkBuffer(CheckReport& report, TextElement* element, const std::string& what) {
    auto* buffer = reinterpret_cast<uint8_t*>(element->textBuffer);
    if (!buffer) return;
    const size_t room = size_t{element->maximumTextLength} + 1;
    const size_t written = strnlen(element->textBuffer, room + StandInHost::guardBytes);
    if (written > element->maximumTextLength)
        report.fail(what + " wrote " + (written >= room + StandInHost::guardBytes ? "more than " : "") +
                    std::to_string(written) + " characters, where the element's maximum is " +
                    std::to_string(element->maximumTextLength));
    for (size_t i = 0; i < StandInHost::guardBytes; ++i)
        if (buffer[room + i] != StandInHost::guardByte) {
            report.fail(what + " wrote past the end of its " + std::to_string(room) + "-byte buffer");
            break;
        }
    buffer[element->maximumTextLength] = 0;
    std::memset(buffer + room, StandInHost::guardByte, StandInHost::guardBytes);
}

}  // namespace

void checkValuesTextCallbacks(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    const std::vector<FedValue>& hostile = hostileValues();
    int calls = 0, callbacks = 0;
    for (SessionGauge& gauge : session.gauges()) {
        session.start(gauge);
        session.pass(gauge);
        callbacks += static_cast<int>(gauge.textElements.size());
        for (const FedValue& variables : hostile) {
            // The module variables hold the hostile value, as a refresh by the host would leave them...
            // (those the host can write: a read-only one the host names instead).
            for (HostVariable* variable : session.moduleVariables())
                if (session.image().writable(variable, sizeof *variable)) variable->value = variables.value;
            // ...and each callback is given every hostile value itself.
            for (size_t element = 0; element < gauge.textElements.size(); ++element)
                for (const FedValue& argument : hostile) {
                    session.callTextCallback(gauge, element, argument.value, argument.name.c_str());
                    RoutineCall called = gauge.textCallbackCall(element);
                    called.given = RoutineGiven::namedValue;
                    called.valueName = argument.name.c_str();
                    checkBuffer(report, gauge.textElements[element], describeRoutine(called) + ",");
                    ++calls;
                }
            // Then the host's own pass with the same values.
            session.setVariables(gauge, variables.value);
            session.pass(gauge);
            session.collectHostErrors();
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(calls) + " calls of " + std::to_string(callbacks) + " text callback(s) with " +
                    std::to_string(hostile.size()) + " hostile values, under module variables at each of them: "
                    "every text within its maximum, every guard intact");
}

void checkValuesModuleVariables(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    int passes = 0;
    size_t variables = 0;
    for (SessionGauge& gauge : session.gauges()) {
        session.start(gauge);
        const std::vector<uint32_t> ids = session.variableIds(gauge);
        variables += ids.size();
        for (const FedValue& value : hostileValues()) {
            // All variables at once, then each alone with the others at rest.
            session.setVariables(gauge, value.value);
            for (int i = 0; i < 2; ++i, ++passes) session.pass(gauge);
            session.collectHostErrors();
            for (uint32_t id : ids) {
                session.setVariables(gauge, 0.0);
                session.host().setVariable(id, value.value);
                for (int i = 0; i < 2; ++i, ++passes) session.pass(gauge);
                session.collectHostErrors();
            }
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(passes) + " passes with " + std::to_string(hostileValues().size()) +
                    " hostile values in the gauge's " + std::to_string(variables) +
                    " variable(s), together and one at a time: every text within its buffer");
}
