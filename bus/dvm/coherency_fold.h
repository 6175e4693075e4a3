// The coherency operation by which a slave treats an access, given the
// access's shareability.
#pragma once

#include <cstdint>

namespace qfx {

struct RequestRecord;
struct TransactionAttributes;

// Folds the request's operation by the attribute flags' level (bits 8-9):
// levels 1 and 2 are shareable, 0 and 3 are not. Codes that name no
// operation are returned unchanged, so the result is as wide as the code.
uint32_t foldOperationForLevel(const RequestRecord& request, const TransactionAttributes& attributes);

}  // namespace qfx
