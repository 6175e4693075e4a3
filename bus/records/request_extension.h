// The extension a bus master attaches to a request that carries an operation
// record: who made the request, the record and what kind of record it is.
#pragma once

#include <cstdint>

#include "bus/records/request_record.h"

namespace qfx {

struct RequestExtension : UserPayloadBase {
    // `record` points to a far-atomic record.
    static constexpr uint32_t KIND_FAR_ATOMIC = 2;

    uint64_t creator = 0;
    void* record = nullptr;
    uint32_t kind = 0;
};

// The kind of a request's extension; 0 without one or for a foreign one.
inline uint32_t extensionKind(const UserPayloadBase* extension) {
    const auto* own = dynamic_cast<const RequestExtension*>(extension);
    return own != nullptr ? own->kind : 0;
}

}  // namespace qfx
