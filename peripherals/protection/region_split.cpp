/*
 * Cuts one bus transaction into pieces, each covered by a single region answer, and merges their
 * result codes. run() alternates between the two hooks of the derived class, lookupPiece() for the
 * extent of the region and issuePiece() for the transfer, and calls foldCodes() after each piece.
 * pieceStatus_ and firstUnstartedBeat_ carry state through a run, so one splitter handles one
 * transaction at a time.
 */
#include "peripherals/protection/region_split.h"

#include <algorithm>

namespace loom::periph {

namespace {

// The most single bytes in one piece, as RegionPiece::beats has 32 bits; a longer stretch is
// continued by the next round of the loop.
constexpr uint64_t kSplitMostSingleBytes = 0xFFFFFFFF;

}  // namespace

qfx::Tx_Result RegionSplitter::run(uint64_t address, const qfx::RequestRecord& request) {
    if (request.beats == 0) return qfx::Tx_Result::WONTPREFETCH;
    if (request.size < 0) return qfx::Tx_Result::OK;
    if (request.size > kLargestBeatSize) return qfx::Tx_Result::ABORT;
    const uint32_t beatBytes = 1u << request.size;
    const uint64_t total = uint64_t{request.beats} << request.size;
    firstUnstartedBeat_ = 0;
    for (uint64_t done = 0; done < total;) {
        const uint64_t remaining = total - done;
        const RegionAnswer answer = lookupPiece(address + done);
        uint64_t bytes = answer.length == 0 ? remaining : std::min(answer.length, remaining);
        // With 8-byte beats, a region ending after 12 bytes gives 12 % 8 = 4, so the piece goes
        // out as 12 single bytes.
        const bool wholeBeats = bytes % beatBytes == 0;
        if (!wholeBeats) bytes = std::min(bytes, kSplitMostSingleBytes);
        RegionPiece piece;
        piece.address = address + done;
        piece.size = wholeBeats ? request.size : 0;
        piece.beats = static_cast<uint32_t>(wholeBeats ? bytes / beatBytes : bytes);
        piece.data = request.data == nullptr ? nullptr : request.data + done;
        if (request.status != nullptr) {
            pieceStatus_.assign(piece.beats, qfx::Tx_Result::Undefined);
            piece.status = pieceStatus_.data();
        }
        const qfx::Tx_Result result = issuePiece(piece, answer);
        if (request.status != nullptr)
            foldCodes(piece, done, wholeBeats ? beatBytes : 1, beatBytes, request.status);
        // Folding comes first, so the codes of the failing piece also reach the caller's array.
        if (!result.isOK()) return result;
        done += bytes;
    }
    return qfx::Tx_Result::OK;
}

void RegionSplitter::foldCodes(const RegionPiece& piece, uint64_t offset, uint32_t entryBytes,
                               uint32_t beatBytes, uint8_t* transactionStatus) {
    for (uint32_t entry = 0; entry < piece.beats; ++entry) {
        const uint64_t first = offset + uint64_t{entry} * entryBytes;
        // A whole-beat piece can start in mid-beat: 8 bytes at offset 12 cover 12 to 19, so their
        // code goes into beats 1 and 2.
        const uint64_t lastBeat = (first + entryBytes - 1) / beatBytes;
        for (uint64_t beat = first / beatBytes; beat <= lastBeat; ++beat) {
            // Only the first entry to touch a beat sets it to OK; later ones, also from the next
            // piece, combine with what is there.
            if (beat >= firstUnstartedBeat_) {
                transactionStatus[beat] = qfx::Tx_Result::OK;
                firstUnstartedBeat_ = static_cast<uint32_t>(beat + 1);
            }
            transactionStatus[beat] =
                static_cast<uint8_t>(qfx::combineResponses(qfx::Tx_Result(uint32_t{transactionStatus[beat]}),
                                                           qfx::Tx_Result(uint32_t{piece.status[entry]}))
                                         .status);
        }
    }
}

}  // namespace loom::periph
