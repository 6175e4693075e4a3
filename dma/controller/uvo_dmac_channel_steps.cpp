// The source and destination steps of a channel: one unit read into the
// FIFO (or the stream output), one unit written from the FIFO, the fill
// value or the stream input, and how a side finishes the command.
#include <cstring>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_bus_interface_unit.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "runtime/hot_path.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

// The widest access of a unit; wider units take several.
constexpr std::uint32_t kBeatBytes = 8;

// Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined. Two bytes give
// (1 << 16) - 1 = 0xFFFF.
std::uint64_t lowBytesMask(std::uint32_t bytes) {
    return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
}

}  // namespace

// Reports the state as it stands at the call, so callers must assign the new state first.
ZRK_HOT void UvoDmacChannel::traceSideState(bool sourceSide, const char* text) {
    controller_->traceSources().channel_thread_state.fire(
        index_, sourceSide ? sourceState_ : destinationState_, sourceSide, text);
}

// The unit counters are sampled at the call, so whether a record includes its own unit depends on
// counting before or after it. Only the low 32 bits of the data are recorded.
ZRK_HOT void UvoDmacChannel::traceTransfer(const ChannelBusRequest& request) {
    controller_->traceSources().channel_transfers.fire(index_, request.address, request.isRead,
                                                       static_cast<std::uint32_t>(request.data),
                                                       addressing_.unitsRead, addressing_.unitsWritten);
}

// Moves at most one unit per call. Each early exit picks the state the side rests in:
// WAIT_FOR_NEXT_TRANS when the destination must first make room, WAIT_FOR_START when the source
// has nothing to do. After a unit it wakes the destination or finishes the command, and
// sourceStateAfterUnit chooses the next state.
ZRK_HOT void UvoDmacChannel::sourceStep() {
    // Woken for another command or ahead of its trigger, an idle side stays idle.
    if (sideIdle(true) && heldByTriggerWait(true)) return;
    if (stopTest()) {
        interruptSide(true);
        return;
    }
    sourceState_ = thread_state_t::RUNNING;
    traceSideState(true, "Entry point");
    if (link_.active) {
        sourceState_ = thread_state_t::WAIT_FOR_START;
        commandLinkSourceStep();
        traceSideState(true, "Exit, cmd link");
        return;
    }
    const bool twoD = addressing_.twoDimensional;
    if (getXCount(true) == 0 || (twoD && lineCount(true) == 0)) {
        sourceNoTransactionsLeft();
        return;
    }
    // The destination takes its data from the stream input, so there is nothing to read over the
    // bus.
    if (addressing_.streamIn && !streamOut_) {
        sourceState_ = thread_state_t::WAIT_FOR_START;
        traceSideState(true, "Exit, no transactions left");
        return;
    }
    const std::uint32_t unit = transferUnitBytes();
    if (fifo_.freeSpace() < unit) {
        // A full FIFO is only worth waiting on while the destination still has units to write.
        // Otherwise nothing would drain it, and the source finishes the command itself.
        if (getXCount(false) != 0 || (twoD && lineCount(false) != 0)) {
            sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
            traceSideState(true, "Exit, full FIFO");
        } else {
            sourceState_ = thread_state_t::WAIT_FOR_START;
            finishSide(true);
            traceSideState(true, "Exit, DesXSize 0");
        }
        return;
    }
    if (!sourceTransferUnit(unit)) return;
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    if (reg(ChannelReg::CH_STATUS).bit(kStatErr)) {
        // An error ends the command directly, without the trigger output that finishSide may wait
        // for.
        destinationFinished();
    } else {
        if (control.bit(kUseSrcTrigIn)) flowUnitDoneIfUsed(true);
        if (trigger_[kDestinationSlot].lastAcknowledged) {
            sourceState_ = thread_state_t::WAIT_FOR_START;
            finishSide(true);
        } else if (getXCount(true) != 0 || (twoD && lineCount(true) != 1) || !streamOut_) {
            // The destination is woken for the new unit only when it takes data from the FIFO and
            // is not held by a trigger.
            const bool streams = streamOut_ || addressing_.streamIn;
            if (!reg(ChannelReg::CH_STATUS).bit(kStatDesTrigInWait) && !streams &&
                destinationState_ != thread_state_t::WAIT_FOR_TRIGGER)
                destinationFiber_->wake();
        } else if (!addressing_.streamIn) {
            // With the stream output in use the destination writes nothing, so the source's last
            // unit has to finish the command.
            sourceState_ = thread_state_t::WAIT_FOR_START;
            finishSide(true);
        }
    }
    // Runs after the finishing branches too, so it may replace the state they left.
    sourceStateAfterUnit();
    if (sourceState_ == thread_state_t::WAIT_FOR_START) {
        if (twoD) {
            const auto stride = static_cast<std::uint64_t>(stepBytes(ChannelReg::CH_YADDRSTRIDE, true));
            // An idle source is left pointing at the start of the line after the current one, not
            // just past the last unit read.
            setAddress(true, addressing_.lineBase[kSourceSlot] + stride);
        } else if (config_->HAS_TMPLT) {
            addressing_.templatePosition[kSourceSlot] = 0;
        }
    }
    if (isEnabled() && stopTest()) interruptSide(true);
    traceSideState(true, "Exit");
}

// Reads one unit under a single bus grant, in beats of at most 8 bytes. A false result means the
// interruption or failure has been dealt with and the caller must just return. The grant has to be
// released on each way out.
ZRK_HOT bool UvoDmacChannel::sourceTransferUnit(std::uint32_t unit) {
    BusInterfaceUnit& bus = *controller_->busInterfaceUnit();
    sourceRequest_.address = getAddress(true);
    const PriorityArbitration::Grant grant = bus.acquire(sourceRequest_);
    // A stop may have arrived by the time the grant is given, so it is tested again before
    // anything is read.
    if (stopTest()) {
        bus.release(grant);
        interruptSide(true);
        return false;
    }
    // A 2-byte unit is one beat of 2, and a 16-byte unit is two beats of 8 at consecutive
    // addresses.
    const std::uint32_t beatBytes = unit <= kBeatBytes ? unit : kBeatBytes;
    const std::uint32_t beats = unit / beatBytes;
    sourceRequest_.size = beatBytes;
    for (std::uint32_t beat = 0; beat < beats; ++beat) {
        if (!busResultCheck(true, bus.access(sourceRequest_))) {
            bus.release(grant);
            traceSideState(true, "Exit: bad/interrupted transaction");
            return false;
        }
        if (streamOut_) {
            packStreamOut(sourceRequest_.data, beatBytes, beat + 1 == beats);
        } else {
            std::uint8_t bytes[kBeatBytes];
            std::memcpy(bytes, &sourceRequest_.data, sizeof bytes);
            // The whole word is copied, but only the beat's own bytes enter the FIFO.
            fifo_.push(bytes, beatBytes);
        }
        // A one-beat unit is counted before its record, a wider one after
        // the record of its last beat.
        const bool lastBeat = beat + 1 == beats;
        if (beats == 1) countSourceUnit();
        traceTransfer(sourceRequest_);
        if (beats != 1 && lastBeat) countSourceUnit();
        sourceRequest_.address += beatBytes;
    }
    bus.release(grant);
    return true;
}

// Reached only after the unit's last beat was read successfully, so a failed read leaves the count
// at the failing unit.
ZRK_HOT void UvoDmacChannel::countSourceUnit() {
    ++addressing_.unitsRead;
    completeUnit(true);
}

// The source is exhausted but the destination may still have FIFO data or fill units to write, so
// it is woken to carry on or finish. With only the stream output in use, the source finishes the
// command.
void UvoDmacChannel::sourceNoTransactionsLeft() {
    sourceState_ = thread_state_t::WAIT_FOR_START;
    if (!streamOut_) {
        if (!addressing_.streamIn) destinationFiber_->wake();
    } else if (!addressing_.streamIn) {
        finishSide(true);
    }
    traceSideState(true, "Exit, no transactions left");
}

// Writes at most one unit per call, from the FIFO, the fill value or the stream input. Exits
// before the transfer cover a stop, a command link, a finished destination and an empty FIFO;
// afterwards the next state depends on errors, the last trigger and the data's origin.
ZRK_HOT void UvoDmacChannel::destinationStep() {
    if (sideIdle(false) && heldByTriggerWait(false)) return;
    destinationState_ = thread_state_t::RUNNING;
    if (stopTest()) {
        interruptSide(false);
        return;
    }
    traceSideState(false, "Entry point");
    if (link_.active) {
        // The new command can be applied only once the source side has read the link header; until
        // then the destination idles.
        if (link_.headerRead)
            applyCommandLinkWords();
        else
            destinationState_ = thread_state_t::WAIT_FOR_START;
        traceSideState(false, "Exit, cmd link");
        return;
    }
    // Decided before the transfer, because counting the unit changes the X count this test depends
    // on.
    const bool fillUnit = !addressing_.streamIn && isFillUnit();
    const bool twoD = addressing_.twoDimensional;
    if (getXCount(false) == 0 || (twoD && lineCount(false) == 0)) {
        destinationState_ = thread_state_t::WAIT_FOR_START;
        finishSide(false);
        traceSideState(false, "Exit, DesXSize 0");
        return;
    }
    const std::uint32_t unit = transferUnitBytes();
    if (!fillUnit && !addressing_.streamIn && fifo_.fillLevel() < unit) {
        // After the source's last acknowledged trigger no data will arrive, so an empty FIFO ends
        // the command instead of causing a wait.
        if (trigger_[kSourceSlot].lastAcknowledged) {
            destinationState_ = thread_state_t::WAIT_FOR_START;
            finishSide(false);
        } else {
            destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
            traceSideState(false, "Exit, empty FIFO");
        }
        return;
    }
    if (!destinationTransferUnit(unit, fillUnit)) return;
    if (reg(ChannelReg::CH_CTRL).bit(kUseDesTrigIn)) flowUnitDoneIfUsed(false);
    if (reg(ChannelReg::CH_STATUS).bit(kStatErr)) {
        destinationState_ = thread_state_t::WAIT_FOR_START;
        destinationFinished();
    } else if (!addressing_.streamIn) {
        if (trigger_[kDestinationSlot].lastAcknowledged) {
            destinationState_ = thread_state_t::WAIT_FOR_START;
            // If the source is in the middle of a unit, the finish is left to sourceStep, which
            // tests this same flag once its transfer is done.
            if (sourceState_ != thread_state_t::RUNNING) finishSide(false);
        } else {
            destinationStateAfterUnit();
        }
    } else {
        destinationAfterStreamUnit();
    }
    if (destinationState_ == thread_state_t::WAIT_FOR_START && config_->HAS_TMPLT)
        addressing_.templatePosition[kDestinationSlot] = 0;
    if (isEnabled() && stopTest()) interruptSide(false);
    traceSideState(false, "Exit");
}

// Mirrors the source transfer, except that the unit is counted before it is written. The state
// saved in the mark lets a failed write undo that count.
ZRK_HOT bool UvoDmacChannel::destinationTransferUnit(std::uint32_t unit, bool fillUnit) {
    BusInterfaceUnit& bus = *controller_->busInterfaceUnit();
    destinationRequest_.address = getAddress(false);
    const PriorityArbitration::Grant grant = bus.acquire(destinationRequest_);
    if (stopTest()) {
        bus.release(grant);
        interruptSide(false);
        return false;
    }
    // Must be taken before completeUnit and the counters below change these values.
    const DestinationUnitMark mark{getAddress(false), getXCount(false),
                                   addressing_.templatePosition[kDestinationSlot], addressing_.unitsWritten,
                                   addressing_.fillUnits};
    const std::uint32_t beatBytes = unit <= kBeatBytes ? unit : kBeatBytes;
    destinationRequest_.size = beatBytes;
    // A unit of one beat takes its data before it is counted; wider units
    // are counted first and take their data beat by beat.
    if (beatBytes == unit) destinationRequest_.data = writeData(fillUnit, beatBytes);
    // For a one-beat unit writeData has already run, so it saw unitsWritten as the index of this
    // unit, which it needs to locate the unit inside a stream beat.
    completeUnit(false);
    ++addressing_.unitsWritten;
    if (fillUnit) ++addressing_.fillUnits;
    for (std::uint32_t beat = 0; beat < unit / beatBytes; ++beat) {
        if (beatBytes != unit) destinationRequest_.data = writeData(fillUnit, beatBytes);
        traceTransfer(destinationRequest_);
        const bool ok = bus.access(destinationRequest_);
        // A failed write leaves the unit unwritten: the destination side
        // stands at the failing unit, as the source does.
        if (!ok && !commandInterrupted()) rollBack(mark);
        if (!busResultCheck(false, ok)) {
            bus.release(grant);
            traceSideState(false, "Exit: bad/interrupted transaction");
            return false;
        }
        destinationRequest_.address += beatBytes;
    }
    bus.release(grant);
    return true;
}

void UvoDmacChannel::rollBack(const DestinationUnitMark& mark) {
    setAddress(false, mark.address);
    setXCount(false, mark.xCount);
    addressing_.templatePosition[kDestinationSlot] = mark.templatePosition;
    addressing_.unitsWritten = mark.unitsWritten;
    addressing_.fillUnits = mark.fillUnits;
}

// While bytes remain in the beat the destination goes on at once; a used-up beat leaves it idle.
// If the stream has ended early, a FILL type completes the rest, and otherwise the command
// finishes.
void UvoDmacChannel::destinationAfterStreamUnit() {
    if (streamInBeat_.size != 0) {
        destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
        return;
    }
    destinationState_ = thread_state_t::WAIT_FOR_START;
    const bool twoD = addressing_.twoDimensional;
    if (!streamInBeat_.last) {
        if (getXCount(false) != 0) return;
        if (twoD) {
            destinationLineEnd();
            if (getXCount(false) != 0) return;
        }
        // The destination is complete while the stream has not ended.
        statusUnit_->setErr(index_, channelIsSecure());
        return;
    }
    if (xType() == transtype_t::FILL && getXCount(false) != 0) {
        destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
        // Clearing the flag makes destinationStep consider fill units again, so the rest of the
        // line is written from the fill value.
        addressing_.streamIn = false;
    } else if (yType() == transtype_t::FILL && lineCount(false) != 0) {
        addressing_.streamIn = false;
        destinationState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
        // The stream ended exactly at a line end, so the next line has to be loaded before filling
        // can go on.
        if (getXCount(false) == 0 && twoD) destinationLineEnd();
    } else {
        finishSide(false);
    }
}

// Under X FILL the last units of each line, as many as the destination exceeds the source, are
// fill. With X counts of 6 and 10, a remaining count of 4 or less is fill.
ZRK_HOT bool UvoDmacChannel::isFillUnit() const {
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    if (xType() == transtype_t::FILL && startDestination > startSource &&
        getXCount(false) <= startDestination - startSource)
        return true;
    return yFillTest();
}

ZRK_HOT bool UvoDmacChannel::yFillTest() const {
    if (yType() != transtype_t::FILL) return false;
    const std::uint32_t sourceLines = lineCount(true);
    // With more than one source line left there is still data to come; with none left, everything
    // further is fill.
    if (sourceLines != 1) return sourceLines == 0;
    // Data already read must be written before filling starts. With 12 units read and 14 written,
    // 4 of them fill, only 10 came from the source and 2 are still due.
    if (addressing_.unitsWritten - addressing_.fillUnits < addressing_.unitsRead) return false;
    const std::uint32_t sourceCount = getXCount(true);
    if (sourceCount == 0) return true;
    const std::uint32_t startSource = addressing_.startXCount[kSourceSlot];
    const std::uint32_t startDestination = addressing_.startXCount[kDestinationSlot];
    // What the source has left may be just the tail the destination never uses: source X 10,
    // destination X 6 and a count of 4 allow filling.
    return xType() != transtype_t::CONTINUE && startSource > startDestination &&
           startSource - startDestination >= sourceCount;
}

ZRK_HOT std::uint64_t UvoDmacChannel::writeData(bool fillUnit, std::uint32_t size) {
    if (fillUnit) {
        const std::uint64_t fill = reg(ChannelReg::CH_FILLVAL).value();
        // The fill value is repeated in both halves so that an 8-byte beat is covered: 0x11223344
        // becomes 0x1122334411223344.
        return fill | fill << 32;
    }
    if (!addressing_.streamIn) return popWord(size);
    const std::uint32_t unit = transferUnitBytes();
    std::uint64_t word = 0;
    if (unit > kBeatBytes) {
        // A 16-byte unit takes the low word while all 16 bytes are present, then the high word
        // once the first beat has reduced the size to 8.
        word = beatWord(streamInBeat_, streamInBeat_.size == 2 * kBeatBytes ? 0 : 1);
    } else {
        const std::uint32_t beatBytes = config_->DATA_WIDTH / 8;
        // Finds the unit's bit position within the stream beat. For 4-byte units on a 128-bit
        // width, unit 3 starts at byte 12, bit 96: the high word, shifted right by 32.
        const std::uint32_t offset = ((addressing_.unitsWritten * unit) % beatBytes) * 8;
        word = beatWord(streamInBeat_, offset > 63 ? 1 : 0) >> (offset % 64);
        word &= lowBytesMask(unit);
    }
    // Stops at 0 when the beat holds fewer bytes than were asked for; destinationAfterStreamUnit
    // takes 0 as a used-up beat.
    streamInBeat_.size =
        static_cast<std::uint16_t>(streamInBeat_.size > size ? streamInBeat_.size - size : 0);
    return word;
}

// Appends data after the bytes already gathered: at size 12 it goes into the high word, shifted by
// 32. The OR relies on that space still being zero. A beat is sent when it reaches the data width,
// or part full after the source's last unit.
void UvoDmacChannel::packStreamOut(std::uint64_t data, std::uint32_t size, bool lastBeat) {
    const unsigned index = streamOutBeat_.size <= 7 ? 0 : 1;
    setBeatWord(streamOutBeat_, index,
                beatWord(streamOutBeat_, index) | data << (8 * (streamOutBeat_.size % 8)));
    streamOutBeat_.size = static_cast<std::uint16_t>(streamOutBeat_.size + size);
    if (lastBeat && sourceOnLastUnit()) {
        streamOutBeat_.last = true;
        sendStreamOutBeat();
        return;
    }
    streamOutBeat_.last = false;
    if (std::uint32_t{streamOutBeat_.size} * 8 == config_->DATA_WIDTH) sendStreamOutBeat();
}

// The data must be cleared, since packing ORs into it. The last flag needs no reset because
// packStreamOut sets it before each send.
void UvoDmacChannel::sendStreamOutBeat() {
    controller_->sendStreamOut(streamOutBeat_);
    streamOutBeat_.data = {};
    streamOutBeat_.size = 0;
}

// Either side may finish the command, and the result is the same for both. With a trigger output
// in use, completion goes through its acknowledge first.
void UvoDmacChannel::finishSide(bool /*sourceSide*/) {
    if (reg(ChannelReg::CH_CTRL).bit(kUseTrigOut))
        triggerOutCompletion();
    else
        destinationFinished();
}

void UvoDmacChannel::triggerOutCompletion() {
    const bool secure = channelIsSecure();
    if (reg(ChannelReg::CH_STATUS).bit(kStatTrigOutAckWait)) {
        // An earlier trigger output is still unacknowledged, so no second request is made and both
        // sides are parked.
        sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_TRIGGER;
        return;
    }
    // The wait is recorded before the request goes out, so an acknowledge given during the request
    // finds it already set.
    statusUnit_->setTrigOutAckWait(index_, secure);
    const std::uint32_t type = field(reg(ChannelReg::CH_TRIGOUTCFG).value(), kTrigOutType, 2);
    if (type == kTypeHardware) {
        triggerRouting_->requestTriggerOut(index_);
    } else if (type == kTypeInternal) {
        triggerRouting_->internalTriggerRequest(index_);
        return;
    }
    // An acknowledge that software gave ahead is taken at once.
    if (reg(ChannelReg::CH_CMD).bit(kSwTrigOutAck)) softwareTriggerOutAck();
}

void UvoDmacChannel::triggerInRequestOutcome(bool sourceSide, bool finished) {
    const RegisterHandle& status = reg(ChannelReg::CH_STATUS);
    if (triggerType(sourceSide) == kTypeHardware && triggerMode(sourceSide) != kModeCommand && !finished) {
        enterTriggerWait(sourceSide);
        return;
    }
    if (status.bit(kStatSrcTrigInWait) || status.bit(kStatDesTrigInWait)) return;
    // With no trigger input pending, both sides in WAIT_FOR_TRIGGER matches the parking done by
    // triggerOutCompletion, so finishing is tried again.
    if (sourceState_ == thread_state_t::WAIT_FOR_TRIGGER &&
        destinationState_ == thread_state_t::WAIT_FOR_TRIGGER) {
        sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_START;
        finishSide(false);
    }
}

}  // namespace ns_uvo_dmac
