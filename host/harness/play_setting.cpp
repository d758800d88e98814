#include "play_setting.h"

#include "stand_in_sound.h"

std::string PlaySetting::describe() const {
    return found ? "variable " + std::to_string(id) + " at " + describeValue(value) : "no variable";
}

bool importsDirectSound(GaugeSession& session) {
    for (const CountedImport& import : session.imports().imports())
        if (import.function == "DirectSoundCreate") return true;
    return false;
}

PlaySetting findPlaySetting(GaugeSession& session, SessionGauge& gauge) {
    PlaySetting setting;
    for (uint32_t id : session.variableIds(gauge)) {
        session.setVariables(gauge, 0.0);
        session.host().setVariable(id, 1.0);
        // The count runs on from gauge to gauge, so a play shows as a change from this reading,
        // not as a count above zero.
        const uint32_t before = standInSoundCounts().plays;
        for (int pass = 0; pass < 64 && standInSoundCounts().plays == before; ++pass) session.pass(gauge);
        session.collectHostErrors();
        if (standInSoundCounts().plays != before) {
            setting = {true, id, 1.0};
            return setting;
        }
    }
    session.setVariables(gauge, 0.0);
    return setting;
}
