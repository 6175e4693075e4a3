// A transaction cut at attribution-region boundaries: each piece lies in
// one region and goes out on its own, in whole beats where its length
// allows, else as single bytes. Each piece has a result array of its own;
// its codes are folded into the transaction's per-beat array by byte
// position, so that nothing is written past that array.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/records/request_record.h"
#include "bus/records/tx_result.h"
#include "peripherals/protection/attribution_label.h"

namespace loom::periph {

struct RegionPiece {
    uint64_t address = 0;
    int32_t size = 0;  // log2 of the beat bytes
    uint8_t* data = nullptr;
    uint32_t beats = 0;
    uint8_t* status = nullptr;  // one code per beat, or none
};

class RegionSplitter {
public:
    // Beat sizes above a page cannot be split at page-sized regions.
    static constexpr int32_t kLargestBeatSize = 12;

    // WONTPREFETCH without beats, OK without a beat size (nothing issued),
    // ABORT for a beat larger than a page; else the pieces in address order
    // until one fails, whose result is returned.
    qfx::Tx_Result run(uint64_t address, const qfx::RequestRecord& request);

protected:
    // The region answer at `address`; a length of 0 means the rest of the
    // transaction.
    virtual RegionAnswer lookupPiece(uint64_t address) = 0;
    virtual qfx::Tx_Result issuePiece(const RegionPiece& piece, const RegionAnswer& answer) = 0;
    ~RegionSplitter() = default;

private:
    // Folds the piece's codes into the transaction's array: each transaction
    // beat that a piece entry overlaps combines the codes it receives,
    // starting from OK.
    void foldCodes(const RegionPiece& piece, uint64_t offset, uint32_t entryBytes, uint32_t beatBytes,
                   uint8_t* transactionStatus);

    std::vector<uint8_t> pieceStatus_;
    uint32_t firstUnstartedBeat_ = 0;
};

}  // namespace loom::periph
