/*
 * Finds which of the host's words a module has overwritten, names them and puts them back. start
 * copies the service record and the import addresses as they stand after loading; takeChanges
 * compares these, and the records of installed bitmaps and texts, with what the host expects. Each
 * differing word goes through noteChange, which describes and restores it, so a second takeChanges
 * straight after reports nothing new. start must come first, and the host and image it is given
 * are kept by pointer, so they must outlive the watch's use of them.
 */
#include "host_records_watch.h"

#include "common/text_format.h"
#include "stand_in/record_walk.h"
#include "stand_in/service_trace.h"

namespace {

// Addresses are compared as 32-bit words, the size of the fields in these records.
uint32_t word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

uint32_t* field(void* address) { return static_cast<uint32_t*>(address); }

// A slot that serviceInSlot has no name for is given by its number alone.
std::string slotName(uint32_t slot) {
    const char* service = serviceInSlot(slot);
    const std::string named = service ? std::string(" (") + service + ")" : "";
    return "slot " + std::to_string(slot) + named + " of the host's service record";
}

}  // namespace

void HostRecordsWatch::start(StandInHost* host, ImportEntry* importTable, const ModuleImage& image) {
    host_ = host;
    image_ = &image;
    // A copy by value, so later writes to the live record do not reach what it is compared with.
    services_ = *host->services();
    importAddresses_.clear();
    if (!importTable) return;
    const ImportTableWalk table = walkImportTable(image, word(importTable));
    for (size_t i = 0; i < table.entries.size(); ++i) {
        const WalkedImportEntry& entry = table.entries[i];
        // An entry the module's image does not hold as writable is left out, as putting a word
        // back there would fault.
        if (!image.writable(entry.address, sizeof(ImportEntry))) continue;
        // The address field lies 4 bytes into the entry, after its id.
        uint32_t* address = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(entry.address + 4));
        // Entries are numbered from 1 in the words, so index 0 is "entry 1".
        importAddresses_.push_back({address, *address,
                                    "the address in ImportTable entry " + std::to_string(i + 1) + " (id " +
                                        hexNumber(entry.id) + "), the host's to write"});
    }
}

void HostRecordsWatch::noteChange(uint32_t* at, uint32_t expected, const std::string& name,
                                  std::vector<std::string>* changes) const {
    // The changed value is put into words before the word is restored, since restoring overwrites
    // it.
    std::string now = hexWord(*at);
    // A value that points into the module is also named by its place there, which shows the
    // function or data it put in.
    if (image_ && image_->contains(*at, 1)) now += " (" + image_->where(*at) + ")";
    changes->push_back(name + ": " + hexWord(expected) + " became " + now);
    *at = expected;
}

// Returns nothing before start or after stop, as both leave host_ null.
std::vector<std::string> HostRecordsWatch::takeChanges() {
    std::vector<std::string> changes;
    if (!host_) return changes;
    // Both records are read as plain arrays of 32-bit slots, so one loop serves all the services.
    auto* slots = reinterpret_cast<uint32_t*>(host_->services());
    const auto* made = reinterpret_cast<const uint32_t*>(&services_);
    for (uint32_t slot = 0; slot < hostServicesSlotCount; ++slot)
        compare(&slots[slot], made[slot], [&] { return slotName(slot); }, &changes);
    for (const Word& address : importAddresses_) compare(address.at, address.value, [&] { return address.name; }, &changes);
    // Only the module's own records: the host may since have been handed others
    // (the bench's copy of a tree, in its own memory and gone by now).
    for (const WalkedElement& walked : host_->installedTree()) {
        if (!walked.isBitmap() || !image_->contains(walked.address, sizeof(BitmapElement))) continue;
        auto* bitmap = reinterpret_cast<BitmapElement*>(static_cast<uintptr_t>(walked.address));
        ImageRecord* image = host_->imageRecordFor(bitmap);
        // Without a record of the host's for this bitmap there is nothing to compare with.
        if (!image) continue;
        compare(field(&bitmap->imageRef), word(image), [&] { return "the imageRef of " + walked.name + ", the host's to write"; },
                &changes);
        // Makes a function that builds the name, not the name itself, so no string is made for a
        // word that is unchanged. It refers to walked, so it is good only within this turn of the
        // loop.
        const auto record = [&](const char* word) {
            return [&walked, word] { return "the image record of " + walked.name + ", which is the host's (its word at " + word + ")"; };
        };
        compare(field(&image->signature), imageRecordSignature, record("+0"), &changes);
        compare(field(&image->pointedToByModules), 0, record("+4"), &changes);
        compare(field(&image->element), word(bitmap), record("+8"), &changes);
    }
    for (const StandInHost::InstalledText& text : host_->installedTexts())
        if (image_->contains(text.element, sizeof *text.element))
            compare(field(&text.element->textBuffer), word(text.room.buffer),
                    [&] { return "the text buffer address of " + text.name + ", the host's to write"; }, &changes);
    return changes;
}
