// What a side of a channel does after a unit: its next state, the end of
// its line, the source's restart under the "wrap" types and the destination
// finishing the command.
#include <algorithm>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "runtime/hot_path.h"

namespace ns_uvo_dmac {

using namespace bits;

// Steps the source to its next line while lines are left, unless the destination is on its last
// line and the FIFO already holds the rest of it. Otherwise it restarts the source from the start
// address when the Y type is WRAP, or changes nothing and only traces. sourceStateAfterUnit then
// reads the X count again to see which of these happened.
void UvoDmacChannel::sourceLineEnd() {
    const std::uint64_t unit = transferUnitBytes();
    const std::uint32_t destinationLines = lineCount(false);
    const bool fifoHoldsDestinationLine = fifo_.fillLevel() >= std::uint64_t{getXCount(false)} * unit;
    if (lineCount(true) >= 2 && !(destinationLines <= 1 && !streamOut_ && fifoHoldsDestinationLine)) {
        nextLine(true);
        return;
    }
    auto traceUnchanged = [this] {
        controller_->traceSources().twod.fire(index_, true, 0, getXCount(true),
                                              static_cast<std::uint16_t>(lineCount(true)));
    };
    if (yType() != transtype_t::WRAP || (destinationLines <= 1 && fifoHoldsDestinationLine)) {
        traceUnchanged();
        return;
    }
    // The source restarts from its start for the destination's next lines.
    const std::uint64_t start = addressing_.startAddress[kSourceSlot];
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    setAddress(true, start);
    addressing_.lineBase[kSourceSlot] = start;
    setXCount(true, startSource);
    // The division truncates, and the + 1 covers a partial source line. With a source X of 4, a
    // destination X of 10 and 3 destination lines, the ratio is 2 and the product (2 + 1) * 3 = 9,
    // then capped at the source's starting line count. A source X of 0 gives ratio 0 instead of
    // dividing by zero.
    const std::uint32_t ratio = startSource == 0 ? 0 : startDestination / startSource;
    const std::uint32_t lines = std::min((ratio + 1) * destinationLines, addressing_.startLines & 0xFFFFu);
    const RegisterHandle& ysize = reg(ChannelReg::CH_YSIZE);
    // The register is shared by both sides: only the low half takes the new source line count, and
    // the upper half must survive.
    ysize.setValue((ysize.value() & 0xFFFF0000u) | (lines & 0xFFFFu));
    sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
    controller_->traceSources().twod.fire(index_, true, static_cast<std::uint32_t>(start), getXCount(true),
                                          static_cast<std::uint16_t>(lineCount(true)));
}

// Chooses the source's state from what the destination still needs, how the X and Y types treat
// the end of a line, and the triggers. Later tests overwrite the state set by earlier ones, so
// their order decides the result.
ZRK_HOT void UvoDmacChannel::sourceStateAfterUnit() {
    const std::uint32_t unit = transferUnitBytes();
    const std::uint32_t fill = fifo_.fillLevel();
    const std::uint32_t unitsInFifo = fill / unit;
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    const std::uint32_t destinationCount = getXCount(false);
    const std::uint32_t destinationLines = lineCount(false);
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    if (yType() != transtype_t::DISABLE && !streamOut_ &&
        ((destinationLines - 1) * startDestination + destinationCount) * unit <= fill) {
        // The FIFO already covers everything the destination has left, so reading more would be
        // surplus. With 2 lines left, a destination X of 4, 1 unit left in the current line and
        // 4-byte units, that is (4 + 1) * 4 = 20 bytes.
        sourceState_ = thread_state_t::WAIT_FOR_START;
        return;
    }
    if (trigger_[kSourceSlot].lastAcknowledged || trigger_[kDestinationSlot].lastAcknowledged) {
        sourceState_ = thread_state_t::WAIT_FOR_START;
        return;
    }
    // Step 4 without a source trigger goes straight to the destination's request.
    bool checkTriggerWait = true;
    const std::uint32_t s = getXCount(true);
    if (xType() == transtype_t::WRAP && s == 0 && startDestination > startSource) {
        sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
        // When the first test fails, unitsInFifo is at least destinationCount, so the subtraction
        // in the second cannot go below zero. The second asks whether the surplus already
        // belonging to the next line has reached a full source line: with X counts of 4 and 10, 2
        // units left and 6 in the FIFO, (6 - 2) % 10 = 4 passes.
        if (destinationCount > unitsInFifo ||
            (destinationLines > 1 && startSource <= (unitsInFifo - destinationCount) % startDestination)) {
            setAddress(true, addressing_.lineBase[kSourceSlot]);
            // The repeat is limited to the gap between the two line lengths. A source X of 6
            // against 10 repeats 4 units, and 4 against 10 repeats all 4.
            setXCount(true, std::min(startDestination - startSource, startSource));
        } else if (addressing_.twoDimensional) {
            sourceLineEnd();
        }
    } else if (s != 0 && !(startSource - startDestination == s && startSource > startDestination &&
                           !(yType() != transtype_t::DISABLE && xType() == transtype_t::CONTINUE))) {
        // Units the destination can use are left in this line. With source X 10 and destination X
        // 6, a count of 4 is the unused tail and takes the branch below instead, except when X is
        // CONTINUE and Y is enabled.
        if (!control.bit(kUseSrcTrigIn)) {
            sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
            checkTriggerWait = false;
        }
    } else {
        if (addressing_.twoDimensional) sourceLineEnd();
        // Read again because sourceLineEnd may have loaded a new line. A count still at 0 means it
        // started none, so the source goes idle.
        const std::uint32_t remaining = getXCount(true);
        if (remaining == 0 || yType() == transtype_t::DISABLE ||
            (startSource - startDestination == remaining && xType() != transtype_t::CONTINUE))
            sourceState_ = thread_state_t::WAIT_FOR_START;
    }
    if (checkTriggerWait && control.bit(kUseSrcTrigIn) &&
        reg(ChannelReg::CH_STATUS).bit(kStatSrcTrigInWait)) {
        // A pending source trigger wait overrides the state chosen above, including
        // WAIT_FOR_START, and skips the destination trigger test below.
        sourceState_ = thread_state_t::WAIT_FOR_TRIGGER;
        return;
    }
    // When the destination's peripheral has made its last request, the source stops once units
    // written plus units in the FIFO reach the end of that block. With blockEnd 16 and 12 units
    // written, 4 in the FIFO are enough.
    const TriggerReqType accepted = trigger_[kDestinationSlot].acceptedType;
    if (control.bit(kUseDesTrigIn) && triggerMode(false) == kModePeriphFlow &&
        (accepted == TriggerReqType::LAST_SINGLE || accepted == TriggerReqType::LAST_BLOCK) &&
        trigger_[kDestinationSlot].blockEnd <= unitsInFifo + addressing_.unitsWritten)
        sourceState_ = thread_state_t::WAIT_FOR_START;
}

// Starts the destination's next line if there is one. When it returns early the X count stays 0,
// which destinationStateAfterUnit takes as the end of the command.
void UvoDmacChannel::destinationLineEnd() {
    if (lineCount(false) <= 1) return;
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    // The source has nothing more for this line: s is 0 or only its unused
    // tail is left.
    auto sourcePartDone = [&] {
        const std::uint32_t s = getXCount(true);
        return s == 0 || (xType() != transtype_t::CONTINUE && startSource > startDestination &&
                          startSource - startDestination >= s);
    };
    // Under CONTINUE a new line is pointless once the source is exhausted and the FIFO is drained,
    // since no unit could fill it.
    if (yType() == transtype_t::CONTINUE && lineCount(true) == 1 && sourcePartDone() &&
        fifo_.fillLevel() == 0)
        return;
    nextLine(false);
    if (yType() != transtype_t::FILL) return;
    // The starting line counts are packed, source in the low half and destination in the high
    // half: 0x00050003 is 3 source lines and 5 destination lines.
    const std::uint32_t startSourceLines = addressing_.startLines & 0xFFFFu;
    const std::uint32_t startDestinationLines = addressing_.startLines >> 16;
    if ((startSource < startDestination && getXCount(true) == 0) ||
        (startDestinationLines > startSourceLines && lineCount(true) == 1 && sourcePartDone()))
        destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
}

void UvoDmacChannel::finishFromDestination(thread_state_t entryState) {
    // Set before finishSide, which may itself move the destination to another state, for example
    // to WAIT_FOR_TRIGGER while a trigger output is unacknowledged. The test afterwards relies on
    // seeing that change.
    destinationState_ = thread_state_t::WAIT_FOR_START;
    finishSide(false);
    if (destinationState_ != thread_state_t::WAIT_FOR_START && entryState == thread_state_t::WAIT_FOR_TRIGGER)
        destinationState_ = thread_state_t::WAIT_FOR_TRIGGER;
}

ZRK_HOT void UvoDmacChannel::destinationStateAfterUnit() {
    // destinationStep sets RUNNING before the unit, so WAIT_FOR_TRIGGER here was set while the
    // unit was under way. It is kept to be restored unless the destination ends up idle.
    const thread_state_t entryState = destinationState_;
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    const std::uint32_t s = getXCount(true);
    const bool twoD = addressing_.twoDimensional;
    const bool fifoEmpty = fifo_.fillLevel() == 0;
    if (getXCount(false) == 0) {
        if (twoD) destinationLineEnd();
        // The start source X count is tested before it divides.
        if (xType() == transtype_t::WRAP && yType() == transtype_t::WRAP && startSource != 0 &&
            startDestination > startSource && startDestination % startSource == s && twoD && fifoEmpty)
            sourceLineEnd();
        // The count is read again after the line end: nonzero means a new line was loaded and the
        // command goes on.
        if ((!twoD && xType() != transtype_t::WRAP) || getXCount(false) == 0) {
            finishFromDestination(entryState);
            return;
        }
    } else {
        // True when the source has no more usable data and the remaining units come from the fill
        // value: in the rest of an X FILL line, or after the last source line under Y FILL.
        const bool fillRegion =
            (xType() == transtype_t::FILL && s == 0) ||
            (lineCount(true) == 1 && yType() == transtype_t::FILL &&
             (s == 0 || (xType() != transtype_t::CONTINUE && startSource > startDestination &&
                         s <= startSource - startDestination)));
        const bool anyFill = xType() == transtype_t::FILL || yType() == transtype_t::FILL;
        const bool flowControlled =
            reg(ChannelReg::CH_CTRL).bit(kUseDesTrigIn) && triggerMode(false) != kModeCommand;
        const bool checkSourceDone = fillRegion ? flowControlled : !anyFill;
        const bool checkSourceLast = !(fillRegion && !flowControlled);
        // With both types CONTINUE nothing can replace missing source data, so the command ends
        // here although the destination count is above 0.
        if (checkSourceDone && s == 0 && lineCount(true) == 1 && fifoEmpty &&
            yType() == transtype_t::CONTINUE && xType() == transtype_t::CONTINUE) {
            finishFromDestination(entryState);
            return;
        }
        // No more data follows the source's last acknowledged trigger. Fill units need no source,
        // so this test is skipped for them unless the destination is flow controlled.
        if (checkSourceLast && trigger_[kSourceSlot].lastAcknowledged && fifoEmpty) {
            finishFromDestination(entryState);
            return;
        }
        destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
    }
    if (destinationState_ != thread_state_t::WAIT_FOR_START && entryState == thread_state_t::WAIT_FOR_TRIGGER)
        destinationState_ = thread_state_t::WAIT_FOR_TRIGGER;
}

}  // namespace ns_uvo_dmac
