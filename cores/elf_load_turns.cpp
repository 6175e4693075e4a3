/*
 * Wraps a load's writer and stop query so that they share a byte count and a flag: the writer
 * takes a turn whenever a part is full, and the turn decides whether the stop query will ignore a
 * pending stop.
 */
#include "cores/elf_load_turns.h"

#include <utility>

namespace velk {

ElfLoadTurns::ElfLoadTurns(ElfPieceWriter write, ElfStopQuery stopPending, ElfStopQuery signalled,
                           std::function<void()> meanwhile, uint64_t partBytes)
    : write_(std::move(write)),
      stopPending_(std::move(stopPending)),
      signalled_(std::move(signalled)),
      meanwhile_(std::move(meanwhile)),
      partBytes_(partBytes) {}

ElfPieceWriter ElfLoadTurns::writer() {
    return [this](uint64_t address, const uint8_t* data, size_t length) {
        const bool written = write_(address, data, length);
        sinceTurn_ += length;
        // With parts of 0x10000 bytes and pieces of 0x1000, every sixteenth piece ends in a turn.
        if (sinceTurn_ >= partBytes_) {
            sinceTurn_ = 0;
            takeTurn();
        }
        return written;
    };
}

void ElfLoadTurns::takeTurn() {
    const bool stopBefore = stopPending_ && stopPending_();
    meanwhile_();
    // Only a stop that was absent before the turn and present after it is put off; the flag then
    // stays set for the rest of the load.
    if (!stopBefore && stopPending_ && stopPending_()) servedStop_ = true;
}

ElfStopQuery ElfLoadTurns::stopQuery() {
    return [this] {
        // Asked first, so a signal ends the load even after a stop was put off.
        if (signalled_ && signalled_()) return true;
        return stopPending_ && stopPending_() && !servedStop_;
    };
}

}  // namespace velk
