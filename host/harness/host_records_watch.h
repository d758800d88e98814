// The host's own records, which a gauge may only read: the service record,
// the address the host wrote into the module's ImportTable, the image record
// of each installed bitmap element and the element's imageRef to it, and the
// text buffer address of each installed text element. After every call into
// the module they are compared with what the host last wrote; whatever the
// module changed is named, slot by slot and field by field, and put back, so
// the next call (of this gauge or another) does not run into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "stand_in/stand_in_host.h"

class HostRecordsWatch {
public:
    // Once the module is loaded: the host's service record as the host made
    // it, and the module's ImportTable as the loader filled it in.
    void start(StandInHost* host, ImportEntry* importTable, const ModuleImage& image);
    void stop() { host_ = nullptr; }

    // What the module changed since the host last wrote, in words
    // ("slot 36 (sendEvent) of the service record, 0x0040A1B0 became
    // 0x6A801020 (Fixture.gau+0x1020)"), each put back as the host had it.
    std::vector<std::string> takeChanges();

private:
    struct Word {
        uint32_t* at;
        uint32_t value;
        std::string name;  // "slot 27 (updateElements) of the service record"
    };
    // `name` is only called for a word that changed: this runs after every call.
    template <typename Name>
    void compare(uint32_t* at, uint32_t expected, Name&& name, std::vector<std::string>* changes) const {
        if (*at != expected) noteChange(at, expected, name(), changes);
    }
    void noteChange(uint32_t* at, uint32_t expected, const std::string& name, std::vector<std::string>* changes) const;

    StandInHost* host_ = nullptr;
    HostServices services_{};            // as the host made them
    std::vector<Word> importAddresses_;  // ImportTable's address fields as the loader left them
    const ModuleImage* image_ = nullptr;
};
