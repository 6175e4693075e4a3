// The power policy unit's five trace sources: one per report of its register
// map. Each names and describes itself only where it has no name or
// description yet.
#pragma once

#include "framework/trace/trace_source.h"

namespace PPUBaseNS {

using RegisterNameText = trace_fixed_length_string<64>;

// A successful read: offset, value, register name.
struct TraceRegRead : trace_source_t<void(unsigned long, unsigned int, RegisterNameText)> {
    void describeFields() override;
};
// A successful write: offset, old value, new value, register name.
struct TraceRegWrite : trace_source_t<void(unsigned long, unsigned int, unsigned int, RegisterNameText)> {
    void describeFields() override;
};
struct TraceWriteToReadOnlyRegister : trace_source_t<void(unsigned long)> {
    void describeFields() override;
};
struct TraceReadToWriteOnlyRegister : trace_source_t<void(unsigned long)> {
    void describeFields() override;
};
// True for a read; the offset.
struct TraceAccessToUnimplementedRegister : trace_source_t<void(bool, unsigned long)> {
    void describeFields() override;
};

}  // namespace PPUBaseNS
