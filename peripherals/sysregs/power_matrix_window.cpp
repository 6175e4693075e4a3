/*
 * Forwards single-word reads and writes through a generator that the window owns, with fresh
 * attributes, context and descriptor for each call. Neither read nor write checks the offset, so
 * contains is the test to make beforehand. Until attach supplies a generator, and again after
 * release, both report failure.
 */
#include "peripherals/sysregs/power_matrix_window.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace loom::periph {

namespace {

// The offsets have gaps, such as 0x21C to 0x22C, so a range test would let in too much.
constexpr uint32_t kWindowWords[] = {0x200, 0x204, 0x208, 0x20C, 0x210, 0x214,
                                     0x218, 0x230, 0x240, 0x244, 0x248, 0x24C};

constexpr uint32_t kAttributeWord = 0x12;
constexpr uint32_t kMasterId = 0;
constexpr int32_t kWordSizeCode = 2;
// The request context's second word; its first, the operation, stays the
// plain read and write (a 0 there would make the access an atomic one).
constexpr uint32_t kContextSecondWord = 0xFFFFFFFF;

qfx::TransactionAttributes forwardedAttributes() {
    qfx::TransactionAttributes attributes;
    attributes.flags = kAttributeWord;
    attributes.masterId = kMasterId;
    return attributes;
}

qfx::RequestContext forwardedContext() {
    qfx::RequestContext context;
    context.reserved0 = kContextSecondWord;
    return context;
}

// The descriptor points at the caller's buffer, which must stay alive until the generator call
// returns.
qfx::AccessDescriptor wordAccess(uint8_t* data) {
    qfx::AccessDescriptor descriptor;
    descriptor.size = kWordSizeCode;
    descriptor.beats = 1;
    descriptor.data = data;
    return descriptor;
}

}  // namespace

bool PowerMatrixWindow::contains(uint32_t word) {
    // Only exact offsets match: 0x204 is found, 0x205 is not.
    return std::find(std::begin(kWindowWords), std::end(kWindowWords), word) != std::end(kWindowWords);
}

void PowerMatrixWindow::attach(std::unique_ptr<qfx::RandomContextTransactionGenerator> generator) {
    // A generator attached earlier is destroyed by this assignment.
    generator_ = std::move(generator);
}

std::optional<uint32_t> PowerMatrixWindow::read(uint32_t word) {
    if (!generator_) return std::nullopt;
    // Zeroed so that an access that succeeds without delivering data reads as 0.
    uint8_t bytes[4] = {};
    const qfx::TransactionAttributes attributes = forwardedAttributes();
    qfx::RequestContext context = forwardedContext();
    qfx::AccessDescriptor descriptor = wordAccess(bytes);
    if (!generator_->read(&attributes, &context, word, descriptor).isOK()) return std::nullopt;
    uint32_t value = 0;
    // The lowest byte comes first: 78 56 34 12 becomes 0x12345678. Widening before the shift keeps
    // a top byte of 0x80 or more out of the sign bit of an int.
    for (uint32_t k = 0; k < 4; ++k) value |= uint32_t{bytes[k]} << (8 * k);
    return value;
}

bool PowerMatrixWindow::write(uint32_t word, uint32_t value) {
    if (!generator_) return false;
    uint8_t bytes[4];
    // The reverse of the loop in read, so 0x12345678 leaves as 78 56 34 12. It fills all four
    // bytes, so the buffer needs no initial value.
    for (uint32_t k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
    const qfx::TransactionAttributes attributes = forwardedAttributes();
    qfx::RequestContext context = forwardedContext();
    qfx::AccessDescriptor descriptor = wordAccess(bytes);
    return generator_->write(&attributes, &context, word, descriptor).isOK();
}

}  // namespace loom::periph
