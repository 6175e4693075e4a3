/*
 * Gives the tag store's read and write trace sources their names and field texts, then adds each
 * to a registry after it has been described.
 */
#include "bus/records/tag_trace.h"

#include "framework/trace/component_trace.h"

namespace qfx {

// Indices 0 to 3 follow the parameter order of tag_trace_signature, so a reordered signature needs
// the same change here and in the write source.
void read_metadata_trace_t::describeFields() {
    describeSource("READ_METADATA", "Read metadata from end-point storage");
    describeField<0>("ADDRESS", TraceFieldDescription("Address to read"));
    describeField<1>("READ_OFFSET_IN_ADDRESS", TraceFieldDescription("Offset in master's storage"));
    describeField<2>("ACCESS_SIZE_IN_BYTES", TraceFieldDescription("Size in Bytes"));
    describeField<3>("METADATA", TraceFieldDescription("Metadata content"));
}

void write_metadata_trace_t::describeFields() {
    describeSource("WRITE_METADATA", "Write metadata to end-point storage");
    describeField<0>("ADDRESS", TraceFieldDescription("Address to write"));
    describeField<1>("WRITE_OFFSET_IN_ADDRESS", TraceFieldDescription("Offset in master's storage"));
    describeField<2>("ACCESS_SIZE_IN_BYTES", TraceFieldDescription("Size in Bytes"));
    describeField<3>("METADATA", TraceFieldDescription("Metadata content"));
}

void metadata_trace_sources_t::registerWith(loom::ComponentTrace& registry) {
    // The registry is handed the addresses of the two members, not copies of them.
    read.describeFields();
    registry.addEventSource(&read);
    write.describeFields();
    registry.addEventSource(&write);
}

}  // namespace qfx
