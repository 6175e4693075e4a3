/*
 * Reads and writes the counter mode flags through one table, so both directions share the same
 * keys and order.
 */
#include "opal/records/opal_event_counter_mode.h"

#include "opal/core/opal_key.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

// Pairs a wire key with the member it sets; a new flag needs a row in the table below, or it is
// neither read nor written.
struct CounterFlag {
    const OpalPreEncodedKey* key;
    bool EventCounterMode::*flag;
};

// The flags in their order in the record and on the wire.
const CounterFlag kCounterFlags[] = {
    {&kOverflowReload, &EventCounterMode::overflowReload},
    {&kOverflowDisableTrace, &EventCounterMode::overflowDisableTrace},
    {&kOverflowStopSim, &EventCounterMode::overflowStopSim},
    {&kOverflowTrace, &EventCounterMode::overflowTrace},
    {&kNonOverflowTrace, &EventCounterMode::nonOverflowTrace},
};

}  // namespace

void readEventCounterMode(OpalWordJsonReader& reader, EventCounterMode& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    // Each flag is assigned even when its key is absent, so an out that was used before keeps no
    // old true.
    for (const CounterFlag& entry : kCounterFlags)
        object.getOptionalBool(*entry.key, out.*entry.flag, present, false);
}

void writeEventCounterMode(OpalWordJsonWriter& writer, const EventCounterMode& mode) {
    RecordObjectWriter object(writer);
    for (const CounterFlag& entry : kCounterFlags) {
        if (mode.*entry.flag) object.addTrue(*entry.key);
    }
}

}  // namespace r0main
}  // namespace opal
