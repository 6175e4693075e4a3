#pragma once
// What an event stream in counter mode does on overflow and on other
// events, with its reader and writer.

#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct EventCounterMode {
    bool overflowReload = false;
    bool overflowDisableTrace = false;
    bool overflowStopSim = false;
    bool overflowTrace = false;
    bool nonOverflowTrace = false;
};

// Each flag an optional Boolean; absent is false.
void readEventCounterMode(OpalWordJsonReader& reader, EventCounterMode& out);
// Only the flags that are set, each as true: no flag set is an empty Object.
void writeEventCounterMode(OpalWordJsonWriter& writer, const EventCounterMode& mode);

}  // namespace r0main
}  // namespace opal
