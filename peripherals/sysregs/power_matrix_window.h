// The system control block's window onto twelve registers of the power
// dependency control matrix: each access at one of the window's offsets
// becomes a 4-byte access at the same address through a random-context
// generator of the block's bus master (request context {operation Default,
// 0xFFFFFFFF}, attribute word 0x12, master id 0, one beat). Its result is
// examined: a failed access reads nothing and reports failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "bus/master/random_context_transaction_generator.h"

namespace loom::periph {

class PowerMatrixWindow {
public:
    // True for the twelve forwarded word offsets.
    static bool contains(uint32_t word);

    // Takes the generator through which the accesses leave (may be null:
    // every access then fails).
    void attach(std::unique_ptr<qfx::RandomContextTransactionGenerator> generator);
    // Deletes the generator; accesses fail until the next attach.
    void release() { generator_.reset(); }

    // The matrix's register at `word`, 0 when the access delivers no data;
    // nullopt when the access failed.
    std::optional<uint32_t> read(uint32_t word);
    // False when the access failed.
    bool write(uint32_t word, uint32_t value);

private:
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_;
};

}  // namespace loom::periph
