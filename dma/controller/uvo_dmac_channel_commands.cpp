// A channel's commands: the CH_CMD write, the start and preparation of a
// command, pause, resume, stop, the interruption of a side at a transfer
// boundary, the end of a command with its DONE, autoreload and command-link
// hand-over, and the acceptance of stream input beats.
#include <string>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

constexpr const char* kContradiction = " ENABLE was set with something contradicting it. Resetting values.";
constexpr const char* kStopOverPause = "STOP has priority over PAUSE, resetting PAUSE";
constexpr const char* kPauseAndResume = "PAUSE and RESUME make no sense at the same time, resetting RESUME";
constexpr const char* kLinkRefused = "Command Link not starting because of DISABLECMD";

// commandDone sets DONE for both values where no reload or link follows, or where DISABLECMD holds
// the next one back. Only 3 also sets it before an autoreload restart.
constexpr std::uint32_t kDoneAtEnds = 1;
constexpr std::uint32_t kDoneAfterEachRestart = 3;

// Commands act on a bit going from 0 to 1: before 0 and after 1 gives true, before 1 and after 1
// gives false, so rewriting a command that is still pending does not run it twice.
bool risen(std::uint32_t before, std::uint32_t after, unsigned position) {
    return ((before >> position) & 1u) == 0 && ((after >> position) & 1u) != 0;
}

// The software trigger type field next to a request bit.
constexpr std::uint32_t kSwTypeMask = 3;

}  // namespace

void UvoDmacChannel::setCommandBit(unsigned position, bool on) {
    reg(ChannelReg::CH_CMD).setBits(bit(position), on);
}

// Records the cause bits first, then raises the error status. The side states are not touched
// here: interruptSide finds STAT_ERR at the boundary and disables the channel there.
void UvoDmacChannel::reportError(std::uint32_t errorInfoBits) {
    reg(ChannelReg::CH_ERRINFO).setBits(errorInfoBits, true);
    statusUnit_->setErr(index_, channelIsSecure());
}

void UvoDmacChannel::traceCommand(const char* text) {
    controller_->traceSources().channel_command.fire(index_, text);
}

// True when the channel is to pause on DONE, DONE is set, and a link or a reload still has to
// follow. interruptSide then pauses instead of just going idle, and pauseChannel marks the channel
// as waiting for a resume.
bool UvoDmacChannel::pendingWorkAfterDone() const {
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    return control.bit(kDonePauseEn) && reg(ChannelReg::CH_STATUS).bit(kStatDone) &&
           (reg(ChannelReg::CH_LINKADDR).bit(kLinkAddrEn) || reloadPending());
}

void UvoDmacChannel::onCommandWrite(std::uint32_t value) {
    const RegisterHandle& command = reg(ChannelReg::CH_CMD);
    const std::uint32_t old = command.value();
    // A write can set the kCmdSetOnly bits but not take them back: one already set survives a
    // written 0. The kCmdKept bits come from the old value whatever is written. Under the write
    // lock the register stays as it was, so no edge rises below.
    if (!command.isWriteLocked())
        command.setValue((((old & kCmdSetOnly) | value) & kCmdWritable) | (old & kCmdKept));
    const std::uint32_t now = command.value();
    // The initializers are positional: enable, clear, resume, disable, stop, pause. Swapping two
    // would silently turn one command into another.
    CommandEdges edges{risen(old, now, kEnableCmd),  risen(old, now, kClearCmd), risen(old, now, kResumeCmd),
                       risen(old, now, kDisableCmd), risen(old, now, kStopCmd),  risen(old, now, kPauseCmd)};
    // While the all-channel pause of this channel's security state holds, a resume is dropped from
    // both the register and the edges. Otherwise one channel could run on through that pause.
    if (securityControl_->isAllChPause(channelIsSecure())) {
        setCommandBit(kResumeCmd, false);
        edges.resume = false;
    }
    if (isEnabled()) {
        // A request type written while its request is still pending is not
        // taken: the pending request keeps (and is served with) its type.
        for (unsigned request : {kSrcSwTrigInReq, kDesSwTrigInReq}) {
            // The two-bit type lies directly above its request bit, hence the + 1. With type 1
            // pending, a write of type 2 leaves 1 in the register.
            const unsigned typeBit = request + 1;
            if (((old >> request) & 1u) != 0)
                command.setValue((command.value() & ~(kSwTypeMask << typeBit)) |
                                 (old & (kSwTypeMask << typeBit)));
        }
        // These tests look at the bits as they stand, not at edges: a request still set from an
        // earlier write is presented again at the next CH_CMD write. A request for a trigger that
        // the command does not use is not passed on.
        const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
        if (control.bit(kUseSrcTrigIn) && command.bit(kSrcSwTrigInReq))
            sourceTriggerRequest(static_cast<TriggerReqType>(field(command.value(), kSrcSwTrigInType, 2)),
                                 trig_type_t::SW_ONLY);
        if (control.bit(kUseDesTrigIn) && command.bit(kDesSwTrigInReq))
            destinationTriggerRequest(
                static_cast<TriggerReqType>(field(command.value(), kDesSwTrigInType, 2)),
                trig_type_t::SW_ONLY);
        // An acknowledge counts only while the channel waits for one; softwareTriggerOutAck may
        // end the command, so the edges are processed after it.
        if (control.bit(kUseTrigOut) && command.bit(kSwTrigOutAck) &&
            reg(ChannelReg::CH_STATUS).bit(kStatTrigOutAckWait))
            softwareTriggerOutAck();
    } else {
        // Requests made to a disabled channel are dropped, so that they cannot trigger the next
        // command by themselves.
        command.setBits(bit(kSrcSwTrigInReq) | bit(kDesSwTrigInReq), false);
    }
    processCommands(edges);
}

// Settles the order among commands that arrive together: clear on a disabled channel, then enable,
// then stop, pause, resume and disable, of which one is served. A clear on an enabled channel
// stays in the register until commandDone or interruptSide finds it.
void UvoDmacChannel::processCommands(const CommandEdges& edges) {
    const RegisterHandle& command = reg(ChannelReg::CH_CMD);
    const bool secure = channelIsSecure();
    if (edges.clear && isDisabled()) {
        clearChannel();
        return;
    }
    if (edges.enable) {
        using Condition = UvoDmacStatusUnit::Condition;
        // The previous command's status goes before startCommand runs, which refuses to start
        // while STAT_ERR is set.
        for (Condition condition : {Condition::Done, Condition::Err, Condition::Disabled, Condition::Stopped})
            statusUnit_->clear(index_, secure, condition);
        statusUnit_->clearResumeWait(index_);
        for (Condition condition :
             {Condition::TrigOutAckWait, Condition::DesTrigInWait, Condition::SrcTrigInWait})
            statusUnit_->clear(index_, secure, condition);
        // Enable together with pause, disable or stop cancels the whole write: the channel ends up
        // disabled with the three bits dropped, and nothing is started.
        if (edges.pause || edges.disable || edges.stop) {
            traceCommand((name_ + kContradiction).c_str());
            setEnabled(false);
            command.setBits(bit(kDisableCmd) | bit(kStopCmd) | bit(kPauseCmd), false);
            return;
        }
        // Under an all-channel stop the new command ends before it starts and is reported as
        // stopped. A clear written along with the enable is served at once, as no later boundary
        // will come for it.
        if (securityControl_->isAllChStop(secure)) {
            setEnabled(false);
            statusUnit_->setStopped(index_, secure);
            if (command.bit(kClearCmd))
                clearChannel();
            else
                resetTransferState();
            return;
        }
        startCommand();
    }
    // Reached for a channel that was idle and also when startCommand has just refused the command.
    // With nothing to act on, the command bits are dropped, or they would still be set when the
    // next command starts.
    if (isDisabled()) {
        if (edges.stop) setCommandBit(kStopCmd, false);
        if (edges.pause) setCommandBit(kPauseCmd, false);
        if (edges.resume) setCommandBit(kResumeCmd, false);
        if (edges.disable) setCommandBit(kDisableCmd, false);
        return;
    }
    if (edges.stop) {
        // With both sides idle no step will come to a boundary, so the stop is completed here.
        // Otherwise STOPCMD stays set and interruptSide completes it when the second side arrives.
        if (sideIdle(true) && sideIdle(false)) {
            sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_START;
            setEnabled(false);
            statusUnit_->setStopped(index_, secure);
            if (command.bit(kClearCmd)) {
                clearChannel();
                return;
            }
        } else {
            // A destination asleep waiting for data that will not come (the
            // source waits for its trigger) reaches its boundary once woken.
            for (bool sourceSide : {true, false})
                if (!sideIdle(sourceSide)) wakeSide(sourceSide);
        }
        traceCommand("STOP");
        if (edges.pause) {
            traceCommand(kStopOverPause);
            setCommandBit(kPauseCmd, false);
        }
    } else if (edges.pause) {
        // A resume that came in the same write is passed along so that the pause can drop it.
        pauseChannel(edges.resume);
    } else if (edges.resume) {
        resumeChannel();
    } else if (edges.disable) {
        // Nothing more happens now: DISABLECMD stays set while the command runs on, and
        // commandDone uses it to refuse the link or reload that would follow.
        traceCommand("DISABLE");
    }
}

// Brings in a resume that does not come from a CH_CMD write, by the same path: a disabled channel
// only drops RESUMECMD, an enabled one goes through resumeChannel.
void UvoDmacChannel::resumeCommand() {
    CommandEdges edges;
    edges.resume = true;
    processCommands(edges);
}

// Forgets what the last command left behind. The reload snapshot is left alone on purpose:
// startAutoreload needs it to survive from one restart to the next.
void UvoDmacChannel::resetCommandWorkingState() {
    resetRequests();
    resetStreamBeats();
    addressing_.unitsRead = addressing_.unitsWritten = addressing_.fillUnits = 0;
    addressing_.templatePosition = {};
    link_ = LinkState{};
    trigger_ = {};
}

// Common entry for an enable, an autoreload restart and a command loaded by a link. The working
// state is reset before prepareCommand, which sets up the new command on top of it.
void UvoDmacChannel::startCommand() {
    resetCommandWorkingState();
    const bool error = prepareCommand();
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    const bool linkOnly = xType() == transtype_t::DISABLE;
    // A command of X type DISABLE moves no data and makes sense only as a step to a link. Without
    // a link it is refused like a failed one.
    if (error || reg(ChannelReg::CH_STATUS).bit(kStatErr) ||
        (linkOnly && !reg(ChannelReg::CH_LINKADDR).bit(kLinkAddrEn))) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    driveGpo();
    const bool secure = channelIsSecure();
    const bool allPaused = securityControl_->isAllChPause(secure);
    // The source goes straight to reading the link. The pause comes before the wake because
    // pauseChannel drops pending wakes.
    if (linkOnly) {
        if (allPaused) pauseChannel(false);
        link_.active = true;
        sourceFiber_->wake();
        return;
    }
    // A source that uses a trigger is not woken here; the trigger starts it. The same holds when
    // the destination's trigger is in command mode or of internal type. With other destination
    // triggers the source may start reading at once while the destination waits.
    if (control.bit(kUseSrcTrigIn)) {
        statusUnit_->setSrcTrigInWait(index_, secure);
    } else if (!(control.bit(kUseDesTrigIn) &&
                 (triggerMode(false) == kModeCommand || triggerType(false) == kTypeInternal))) {
        if (allPaused)
            pauseChannel(false);
        else
            sourceFiber_->wake();
    }
    if (control.bit(kUseDesTrigIn)) statusUnit_->setDesTrigInWait(index_, secure);
}

// Returns true when the command must not run. The reload step comes before the values are
// captured, because a restart first puts the saved start values back.
bool UvoDmacChannel::prepareCommand() {
    checkConfiguration();
    if (reg(ChannelReg::CH_STATUS).bit(kStatErr)) return true;
    if (reloadPending())
        startAutoreload();
    else
        addressing_.reload.taken = false;
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    const RegisterHandle& streamConfig = reg(ChannelReg::CH_STREAMINTCFG);
    const bool stream = control.bit(kUseStream);
    // A stream command uses both directions unless the configuration switches one off.
    streamOut_ = stream && !streamConfig.bit(kStreamNoOutput);
    addressing_.streamIn = stream && !streamConfig.bit(kStreamNoInput);
    prepareTransferAttributes();
    captureStartValues();
    // A two-dimensional command whose areas are both empty does not run.
    const bool error = yType() != transtype_t::DISABLE && !addressing_.twoDimensional;
    traceChannelConfiguration();
    const std::uint32_t autoConfig = reg(ChannelReg::CH_AUTOCFG).value();
    // No restart is left, so the snapshot is given up and a later command takes its own. With a
    // count of 1, the first start saves the snapshot, the restart lowers the count to 0, and the
    // snapshot is dropped here.
    if ((autoConfig & 0xFFFFu) == 0 && ((autoConfig >> kRestartInfinite) & 1u) == 0)
        addressing_.reload.taken = false;
    configureTriggers();
    return error;
}

void UvoDmacChannel::traceChannelConfiguration() {
    const std::uint32_t control = reg(ChannelReg::CH_CTRL).value();
    const std::uint32_t increments = reg(ChannelReg::CH_XADDRINC).value();
    const std::uint32_t strides = reg(ChannelReg::CH_YADDRSTRIDE).value();
    // Source values sit in the low half and destination values in the high half, both signed.
    // 0xFFFC0004 gives 4 for the source and -4 for the destination.
    auto low = [](std::uint32_t word) { return static_cast<short>(word & 0xFFFFu); };
    auto high = [](std::uint32_t word) { return static_cast<short>(word >> 16); };
    controller_->traceSources().channel_configuration.fire(
        index_, xType(), yType(), transferUnitBytes(), getAddress(true), getXCount(true), low(increments),
        lineCount(true), low(strides), getAddress(false), getXCount(false), high(increments),
        lineCount(false), high(strides), ((control >> kUseStream) & 1u) != 0,
        ((control >> kUseGpo) & 1u) != 0, reloadType(), static_cast<donetype_t>(field(control, kDoneType, 3)),
        ((control >> kDonePauseEn) & 1u) != 0, reg(ChannelReg::CH_FILLVAL).value());
}

void UvoDmacChannel::pauseChannel(bool resumeEdge) {
    traceCommand("PAUSE");
    if (resumeEdge) {
        traceCommand(kPauseAndResume);
        setCommandBit(kResumeCmd, false);
    }
    // One idle side is enough to pause at once. With both busy, a PAUSECMD left in the register
    // makes interruptSide finish the pause at the boundary.
    if (!sideIdle(true) && !sideIdle(false)) return;
    statusUnit_->setPaused(index_, channelIsSecure());
    dropPendingWakes();
    // A pause that comes from the all-channel pause alone does not mark the channel as waiting for
    // a resume.
    if (reg(ChannelReg::CH_CMD).bit(kPauseCmd) || pendingWorkAfterDone()) statusUnit_->setResumeWait(index_);
    // For a pause on DONE the reload is done now, since resumeChannel sets the sides running
    // without going through startCommand.
    if (reg(ChannelReg::CH_CTRL).bit(kDonePauseEn) && reg(ChannelReg::CH_STATUS).bit(kStatDone) &&
        reloadPending())
        startAutoreload();
}

void UvoDmacChannel::resumeChannel() {
    // Dropped even if the channel is not paused, so that a resume without effect does not linger
    // in the register.
    setCommandBit(kResumeCmd, false);
    if (!reg(ChannelReg::CH_STATUS).bit(kStatPaused)) return;
    traceCommand("RESUME");
    // A side held by a trigger wait stays idle: its trigger starts it. The
    // destination then runs only if it has something to write.
    const bool source = !heldByTriggerWait(true);
    const bool destination = !heldByTriggerWait(false) && (source || destinationReady());
    // The states change before the wake, so that the fiber finds its side at work. Only one fiber
    // is woken, the destination's just when the source stays held.
    if (source) sourceState_ = thread_state_t::RUNNING;
    if (destination) destinationState_ = thread_state_t::RUNNING;
    if (source)
        sourceFiber_->wake();
    else if (destination)
        destinationFiber_->wake();
    reg(ChannelReg::CH_CMD).setBits(bit(kPauseCmd) | bit(kResumeCmd), false);
    statusUnit_->clearPaused(index_);
    statusUnit_->clearResumeWait(index_);
}

// Called where a side can halt between transfers. The first side to arrive goes idle and wakes the
// other; the second settles the outcome once for both, with bus errors first, then other errors,
// then pause or stop.
void UvoDmacChannel::interruptSide(bool sourceSide) {
    const bool pending = pendingWorkAfterDone();
    setSideState(sourceSide, thread_state_t::WAIT_FOR_START);
    if (!sideIdle(!sourceSide)) {
        // The other side may sleep waiting for this one; woken, it reaches
        // its own boundary.
        wakeSide(!sourceSide);
        traceSideState(sourceSide, "Interrupted");
        return;
    }
    setSideState(!sourceSide, thread_state_t::WAIT_FOR_START);
    if (isDisabled()) {
        // The command already ended (a stop with both sides idle, a reset)
        // and its status is set: a woken side only goes back to sleep.
        traceSideState(sourceSide, "Interrupted");
        return;
    }
    const bool secure = channelIsSecure();
    const RegisterHandle& command = reg(ChannelReg::CH_CMD);
    if (pendingBusErrorSource_) {
        // A side failed on the bus while the other was busy: reported now,
        // once, as a failure found with the other side idle.
        reg(ChannelReg::CH_ERRINFO)
            .setBits(*pendingBusErrorSource_ ? kErrReadResponse : kErrWriteResponse, true);
        pendingBusErrorSource_.reset();
        setEnabled(false);
        statusUnit_->setErr(index_, secure);
    } else if (reg(ChannelReg::CH_STATUS).bit(kStatErr)) {
        setEnabled(false);
        statusUnit_->setErr(index_, secure);
    } else if (!command.bit(kStopCmd) && !securityControl_->isAllChStop(secure)) {
        // If none of these holds, both sides just stay idle and the channel remains enabled. Once
        // paused, the status bit carries the state and PAUSECMD is no longer needed.
        if (command.bit(kPauseCmd) || securityControl_->isAllChPause(secure) || pending) {
            statusUnit_->setPaused(index_, secure);
            setCommandBit(kPauseCmd, false);
            if (pending) statusUnit_->setResumeWait(index_);
            dropPendingWakes();
        }
    } else {
        // Disabled, the channel drops STOPCMD and any PAUSECMD with it: STOP
        // wins over a pause that arrived before it.
        setEnabled(false);
        statusUnit_->setStopped(index_, secure);
        if (command.bit(kClearCmd))
            clearChannel();
        else
            resetTransferState();
    }
    traceSideState(sourceSide, "Interrupted");
}

// The stop test comes first, so that a stop or pause is honoured before the command can end. A
// trigger input still pending keeps the command alive: both sides wait for it instead of reporting
// DONE.
void UvoDmacChannel::destinationFinished() {
    if (stopTest()) {
        interruptSide(false);
        return;
    }
    if (triggerRouting_->hasPendingTriggerIn(index_)) {
        sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_TRIGGER;
        return;
    }
    commandDone();
}

// An acknowledge that nobody waits for is ignored; it must not end a command that is still moving
// data.
void UvoDmacChannel::triggerOutAcknowledged() {
    if (!reg(ChannelReg::CH_STATUS).bit(kStatTrigOutAckWait)) return;
    statusUnit_->clearTrigOutAckWait(index_, channelIsSecure());
    destinationFinished();
}

// Releases the trigger outputs even if the wait is already over. If the channel was waiting, it
// takes the same choice as destinationFinished: stop, wait for a trigger, or end.
void UvoDmacChannel::softwareTriggerOutAck() {
    setCommandBit(kSwTrigOutAck, false);
    triggerRouting_->releaseTriggerOuts(index_);
    if (reg(ChannelReg::CH_STATUS).bit(kStatTrigOutAckWait)) {
        statusUnit_->clearTrigOutAckWait(index_, channelIsSecure());
        if (stopTest())
            interruptSide(false);
        else if (triggerRouting_->hasPendingTriggerIn(index_))
            sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_TRIGGER;
        else
            commandDone();
    }
    controller_->traceSources().sw_trig_out_ack.fire(index_);
}

void UvoDmacChannel::commandDone() {
    const bool reload = reloadPending();
    const bool link = reg(ChannelReg::CH_LINKADDR).bit(kLinkAddrEn);
    const std::uint32_t doneType = field(reg(ChannelReg::CH_CTRL).value(), kDoneType, 3);
    const bool signalsDone = doneType == kDoneAtEnds || doneType == kDoneAfterEachRestart;
    const bool secure = channelIsSecure();
    const RegisterHandle& command = reg(ChannelReg::CH_CMD);
    bool done = false;
    if (!reload && !link) {
        // Nothing follows this command, so its hold on the trigger routing ends here.
        triggerRouting_->releaseChannel(index_);
        // A clear waiting for the end leaves the status as reset: no DONE.
        if (command.bit(kClearCmd)) {
            clearChannel();
            return;
        }
        setEnabled(false);
        done = signalsDone;
    } else if (command.bit(kDisableCmd)) {
        controller_->traceSources().channel_command_link.fire(index_, 0, kLinkRefused);
        setEnabled(false);
        statusUnit_->setDisabled(index_, secure);
        setCommandBit(kDisableCmd, false);
        done = signalsDone;
    } else if (link) {
        // Link words pass through the same FIFO as data. Bytes left over from the finished command
        // would be loaded into registers as if they belonged to the link.
        fifo_.clear();
        link_ = LinkState{};
        link_.active = true;
        sourceFiber_->wake();
    } else {
        // DONE is set before the next test reads it. If the channel pauses on DONE, pauseChannel
        // prepares the reload and startCommand is not called.
        if (doneType == kDoneAfterEachRestart) statusUnit_->setDone(index_, secure);
        if (reg(ChannelReg::CH_CTRL).bit(kDonePauseEn) && reg(ChannelReg::CH_STATUS).bit(kStatDone)) {
            pauseChannel(false);
            return;
        }
        startCommand();
    }
    if (done) {
        statusUnit_->setDone(index_, secure);
        if (reg(ChannelReg::CH_CTRL).bit(kDonePauseEn) && reg(ChannelReg::CH_LINKADDR).bit(kLinkAddrEn))
            pauseChannel(false);
    }
    if (command.bit(kClearCmd)) clearChannel();
}

// The first call of a series only saves the start values and leaves the count alone; later calls
// restore them and count down. A count of 2 therefore gives three runs: the first, then restarts
// with 1 and 0 remaining.
void UvoDmacChannel::startAutoreload() {
    ReloadSnapshot& snapshot = addressing_.reload;
    if (!snapshot.taken) {
        takeReloadSnapshot();
        return;
    }
    restoreReloadSnapshot();
    const RegisterHandle& autoConfig = reg(ChannelReg::CH_AUTOCFG);
    std::string message = "Starting autoreload, remaining cycles: ";
    if (autoConfig.bit(kRestartInfinite)) {
        message += "infinite";
    } else {
        const std::uint32_t count = autoConfig.value() & 0xFFFFu;
        // A count of 0 stays 0 instead of wrapping around, and the upper half of the register is
        // written back unchanged.
        const std::uint32_t remaining = count == 0 ? 0 : count - 1;
        autoConfig.setValue((autoConfig.value() & ~0xFFFFu) | remaining);
        message += std::to_string(remaining);
    }
    controller_->traceSources().autoreload.fire(index_, message.c_str());
}

// Refused leaves the beat with the sender, who may offer it again; Rejected has raised an error;
// Ignored means that the channel takes no input now or that the beat is an empty last one.
UvoDmacChannel::BeatOutcome UvoDmacChannel::acceptStreamInBeat(const StreamBeat& beat) {
    if (isDisabled() || (beat.last && beat.size == 0) || !addressing_.streamIn) return BeatOutcome::Ignored;
    // The destination may be asleep waiting for this very beat, so its side is brought to the
    // boundary from here.
    if (stopTest()) {
        interruptSide(false);
        return BeatOutcome::Refused;
    }
    // DATA_WIDTH is in bits. At 64 a beat must hold 8 bytes, and one of 5 bytes is accepted only
    // as the last.
    if (!beat.last && beat.size != config_->DATA_WIDTH / 8) {
        reportError(kErrStreamBeatSize);
        return BeatOutcome::Rejected;
    }
    // When the command also streams out, the input may not end before the last output beat.
    if (beat.last && streamOut_ && !streamOutBeat_.last) {
        reportError(kErrStreamEarlyLast);
        return BeatOutcome::Rejected;
    }
    // There is room for a single beat: storing a new one while the destination still works would
    // overwrite the beat it is using.
    while (destinationState_ != thread_state_t::WAIT_FOR_START) {
        // Only a caller on a scheduler thread can wait for the destination;
        // any other is refused and may send the beat again.
        if (!destinationFiber_->callerMayWait()) return BeatOutcome::Refused;
        destinationFiber_->waitClockCycle();
    }
    streamInBeat_ = beat;
    // The command may have ended during the wait above, so the enable is tested again before the
    // wake.
    if (isEnabled()) destinationFiber_->wake();
    return BeatOutcome::Stored;
}

}  // namespace ns_uvo_dmac
