// An ELF load that lets others be served between its parts: after each part
// written it runs `meanwhile`, and a stop that becomes pending while it does
// (asked by what was served) does not end the load: it takes effect once the
// load is over. A stop pending before a turn, or a shutdown signal, still
// ends the load early.
#pragma once

#include <cstdint>
#include <functional>

#include "cores/elf_image_loader.h"

namespace velk {

class ElfLoadTurns {
public:
    // stopPending: whether a stop or a shutdown is pending; signalled:
    // whether a shutdown signal came (either may be empty).
    ElfLoadTurns(ElfPieceWriter write, ElfStopQuery stopPending, ElfStopQuery signalled,
                 std::function<void()> meanwhile, uint64_t partBytes);
    ElfLoadTurns(const ElfLoadTurns&) = delete;
    ElfLoadTurns& operator=(const ElfLoadTurns&) = delete;

    // The load's writer and stop query, which refer to this object.
    ElfPieceWriter writer();
    ElfStopQuery stopQuery();

private:
    void takeTurn();

    ElfPieceWriter write_;
    ElfStopQuery stopPending_;
    ElfStopQuery signalled_;
    std::function<void()> meanwhile_;
    uint64_t partBytes_;
    uint64_t sinceTurn_ = 0;
    // A stop became pending during a turn.
    bool servedStop_ = false;
};

}  // namespace velk
