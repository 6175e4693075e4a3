// Parameter descriptions as debug interfaces keep them. The instances of one
// component type describe the same parameters, so every distinct record is
// stored once for the process and shared by whoever holds it; the last holder
// to let go frees it. A record is three 1 KiB text fields and a few numbers:
// the shared copy keeps each text only up to its last non-zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "debug/core/qedi_parameter_records.h"

namespace loom {

class ParameterInfoCopy {
public:
    explicit ParameterInfoCopy(const quorix::QEDIParameterInfo_t& record);

    // The record again: every field as it was given, bytes past a text's
    // terminator included.
    void copyTo(quorix::QEDIParameterInfo_t& record) const;
    // Whether `record` has the same fields, texts byte for byte.
    bool sameAs(const quorix::QEDIParameterInfo_t& record) const;
    // The name, terminated.
    const char* name() const { return texts_.get(); }

private:
    enum Text { kName, kDescription, kDefault, kTexts };
    static char (&fieldOf(quorix::QEDIParameterInfo_t& record, Text text))[quorix::kTextFieldSize];
    static const char (&fieldOf(const quorix::QEDIParameterInfo_t& record,
                                Text text))[quorix::kTextFieldSize];
    const char* textAt(Text text) const;

    uint32_t id_;
    uint32_t dataType_;
    uint32_t isRunTime_;
    int64_t minValue_;
    int64_t maxValue_;
    int64_t defaultValue_;
    // The used bytes of each text, each followed by a terminator.
    uint16_t lengths_[kTexts];
    std::unique_ptr<char[]> texts_;
};

using SharedParameterInfo = std::shared_ptr<const ParameterInfoCopy>;

// The shared copy of `record`. Safe to call from any thread.
SharedParameterInfo shareParameterInfo(const quorix::QEDIParameterInfo_t& record);

}  // namespace loom
