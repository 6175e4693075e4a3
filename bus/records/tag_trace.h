// The two trace sources through which a tag store reports its reads and
// writes.
#pragma once

#include <cstdint>

#include "framework/trace/trace_source.h"

namespace loom {
class ComponentTrace;
}  // namespace loom

namespace qfx {

// Fields: address, offset in the master's storage, bytes accessed, tag bytes.
using tag_trace_signature = void(uint64_t, uint64_t, uint64_t, loom::size_and_pointer<256>);

class read_metadata_trace_t : public trace_source_t<tag_trace_signature> {
public:
    void describeFields() override;
};

class write_metadata_trace_t : public trace_source_t<tag_trace_signature> {
public:
    void describeFields() override;
};

// The pair, owned by the store's owner and shared with its stores.
struct metadata_trace_sources_t {
    read_metadata_trace_t read;
    write_metadata_trace_t write;

    // Names (where still unnamed) and describes both sources, then lists them
    // in the owner's trace registry.
    void registerWith(loom::ComponentTrace& registry);
};

}  // namespace qfx
