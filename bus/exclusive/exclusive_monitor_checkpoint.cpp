/*
 * Saves and restores the monitor table and the eviction position through one routine for both
 * directions. performCheckpoint opens the stream and hands it to Impl::serialize, which passes
 * each table entry through a SavedEntry. Field names and order form the checkpoint format, so both
 * directions must keep to the same sequence. Snoopers, configuration and inUse_ are not written.
 */
#include <string>

#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"

namespace qfx {

namespace {

struct SavedEntry {
    bool isOpen = true;
    uint32_t masterId = 0;
    bool nonSecure = false;
    bool nse = false;
    uint64_t address = 0;
    int32_t accessWidth = 0;  // bytes

    void serialize(cp::SerializationInterface* serializer) {
        serializer->start_object(nullptr);
        serializer->field("is_open", &isOpen);
        serializer->field("master_id", &masterId);
        serializer->field("non_secure", &nonSecure);
        serializer->field("nse", &nse);
        serializer->field("address", &address);
        serializer->field("access_width", &accessWidth);
        serializer->end_object(nullptr);
    }
};

}  // namespace

void ExclusiveMonitor::Impl::serializeEntry(uint32_t index, cp::SerializationInterface* serializer,
                                            bool restoring) {
    const Monitor& entry = table_[index];
    // Filled from the live entry in both directions; restoring then reads over these values. The
    // width code becomes bytes, so code 3 is stored as 1 << 3 = 8, and a negative code is stored
    // as 0.
    SavedEntry saved{entry.open,
                     entry.masterId,
                     (entry.security & 1) != 0,
                     (entry.security & 2) != 0,
                     entry.address,
                     entry.width < 0 ? 0 : 1 << entry.width};
    saved.serialize(serializer);
    if (!restoring || saved.isOpen) return;
    const uint8_t security = static_cast<uint8_t>((saved.nonSecure ? 1 : 0) | (saved.nse ? 2 : 0));
    // Going through setExclusive also raises inUse_ over the entry, emits a trace event and
    // revokes ranges from existing snoopers. The checkpoint has no request address or channel, so
    // the granule address and 0 take their place.
    setExclusive(index, saved.masterId, security, saved.address,
                 widthCode(saved.accessWidth < 0 ? 0 : static_cast<uint32_t>(saved.accessWidth)),
                 saved.address, 0);
}

void ExclusiveMonitor::Impl::serialize(const char* name, cp::SerializationInterface* serializer) {
    const bool restoring = !serializer->isSaving();
    serializer->start_object(name);
    uint32_t nextEvictId = nextEvictId_;
    serializer->field("next_evict_id", &nextEvictId);
    uint64_t stored = table_.size();
    serializer->start_array("monitors", &stored);
    const uint64_t configured = table_.size();
    // With 8 stored and 4 configured this is 4, and the other 4 are read and dropped below. When
    // saving, the whole table is written.
    const uint64_t read = restoring && stored < configured ? stored : configured;
    // A checkpoint of more monitors, or a damaged one, may name an entry
    // past this table: the eviction goes on from an entry of the table.
    if (restoring) nextEvictId_ = nextEvictId % static_cast<uint32_t>(configured);
    if (restoring && stored != configured) {
        const std::string text = "Warning: Monitor configured for " + std::to_string(configured) +
                                 " monitors, but " + std::to_string(stored) +
                                 " found in checkpoint. Restoring first " + std::to_string(read) +
                                 " monitors.";
        serializer->reportMessage(text.c_str());
    }
    for (uint32_t i = 0; i < read; ++i) serializeEntry(i, serializer, restoring);
    // The serializer leaves no array part-read: surplus elements are read
    // and dropped.
    for (uint64_t i = read; restoring && i < stored; ++i) SavedEntry{}.serialize(serializer);
    serializer->end_array("monitors");
    serializer->end_object(name);
}

}  // namespace qfx

namespace qfx {

void ExclusiveMonitorCheckpointInterface::performCheckpoint() {
    monitor_.serialize("impl", openStream("root"));
}

}  // namespace qfx
