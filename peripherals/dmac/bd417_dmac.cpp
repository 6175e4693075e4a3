/*
 * Implements a DMA controller component: its registers, channel scheduling, interrupt outputs and
 * life cycle, while engine_ holds the channels and request lines and moves the data. Register
 * writes and hardware requests change that state and lead to arbitrate or request_channel, which
 * choose current_channel and call activate. The work is done in run_channels, called directly or
 * from the timer, and the budget it used becomes the delay before the next batch. The engine_busy
 * flag keeps batches from overlapping and also holds the engine while it is suspended.
 * Initialisation must create the transaction generators before channels run, and the engine then
 * waits for a Configuration write that enables it.
 */
#include "peripherals/dmac/bd417_dmac.h"

#include <iterator>
#include <type_traits>

#include "framework/component/message_severity.h"
#include "framework/composite/leaf_table.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/dmac/dmac_port_only.h"
#include "peripherals/dmac/dmac_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

using loom::periph::ChannelState;
using loom::periph::DmacChannel;
using loom::periph::kDmacChannelCount;
using loom::periph::kDmacLineCount;

namespace {

// Positions in kDMACChildren of the catalog, which has to keep the same order.
enum DmacChild : size_t { DMAC_BUS_SLAVE, DMAC_BUS_MASTER0, DMAC_BUS_MASTER1, DMAC_TIMER };
// Rows of the own parameter table.
enum DmacParameter : size_t { DMAC_FIFO_SIZE, DMAC_MAX_TRANSFER, DMAC_GENERATE_CLEAR, DMAC_ACTIVATE_DELAY };

namespace dmac_fields = loom::periph::dmac_fields;
// The Configuration bits that are stored. Other bits of a write are dropped and do not count as a
// change.
constexpr uint32_t kConfigurationBits = dmac_fields::kConfigurationEnable.mask() |
                                        dmac_fields::kConfigurationMaster0BigEndian.mask() |
                                        dmac_fields::kConfigurationMaster1BigEndian.mask();

// A debugger writes every register through the bus's routine.
constexpr auto kDmacView =
    loom::debugViewOf<loom::debugViewCount(loom::periph::kDmacRegisterRows)>(loom::periph::kDmacRegisterRows);

// Integer parameters are kept in 32 bits.
const loom::LeafStorageRow kDmacStorage[] = {
    {0x10000083, 32, true},
    {0x10000084, 32, true},
    {0x10000086, 32, true},
};

// States in which the channel may be current.
bool serving(ChannelState state) {
    // Idle and Waiting are left out, so a disabled or halted channel is passed over by
    // arbitration. Done and Error count because run_channels still has to finish them.
    return state == ChannelState::Active || state == ChannelState::Done || state == ChannelState::Error;
}

uint32_t bitOfChannel(uint32_t n) {
    return 1u << n;
}

}  // namespace

const loom::LeafDescription Component__BD417_DMAC::kLeaf = {
    &catalog::kBD417_DMAC, {}, kDmacStorage, std::size(kDmacStorage), kDmacView.data(), kDmacView.size(),
    &kBD417_DMACPorts};

loom::ComponentBase* catalog::construct_BD417_DMAC(const char* name, loom::SimulationEngine* engine,
                                                   const loom::Params& params) {
    // The catalog row of this type holds the address of this function as its construct entry.
    return loom::constructGenerated<Component__BD417_DMAC>(name, engine, params);
}

Component__BD417_DMAC::Component__BD417_DMAC(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    const auto& children = catalog::kBD417_DMAC.children;
    loom::ComponentBase* busSlave = createChild(children[DMAC_BUS_SLAVE]);
    loom::ComponentBase* busMaster0 = createChild(children[DMAC_BUS_MASTER0]);
    loom::ComponentBase* busMaster1 = createChild(children[DMAC_BUS_MASTER1]);
    loom::ComponentBase* timer = createChild(children[DMAC_TIMER]);
    // The order matches childControls_, so that each control port meets its own child.
    // reset_controller later uses these connections to pass a reset on.
    loom::ComponentBase* inOrder[] = {busSlave, busMaster0, busMaster1, timer};
    for (size_t i = 0; i < childControls_.size(); ++i)
        childControls_[i].connectTo(inOrder[i]->findPort("$control"));

    loom::bindBehaviour<&Component__BD417_DMAC::resetInSetValue>(reset_in.connector.setValue, this);
    loom::bindBehaviour<&Component__BD417_DMAC::timer_signal>(timer_callback.connector.signal, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishSlavePort("clk_in", &clk_in);
    publishSlavePort("reset_in", &reset_in);
    publishMasterPort("qfxbus0_m", &qfxbus0_m);
    publishMasterPort("qfxbus1_m", &qfxbus1_m);
    publishMasterPort("interr", &interr);
    publishMasterPort("intr", &intr);
    publishMasterPort("inttc", &inttc);
    // Each adapter carries its own line number k, so the one method dma_request serves all the
    // lines and can tell which one called.
    for (uint32_t k = 0; k < kDmacLineCount; ++k) {
        auto& request = dma_port[k].connector.request;
        request.addBindingAdapter(
            std::decay_t<decltype(request)>::adapter<&Component__BD417_DMAC::dma_request>(this, k));
        publishSlavePortIndexed("dma_port", &dma_port[k], k);
    }

    // Bus accesses go out to the bus slave child and come back through its "device" port, while
    // the two bus masters lead directly to the outer master ports.
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device.port);
    busMaster0->findPort("qfxbus_m")->connectTo(&qfxbus0_m);
    busMaster1->findPort("qfxbus_m")->connectTo(&qfxbus1_m);
    // The timer runs from the component's clock input. timer_control starts or cancels it, and its
    // callback ends in timer_signal.
    clk_in.connectTo(timer->findPort("clk_in"));
    timer->findPort("timer_callback")->connectTo(&timer_callback);
    transactionMasters_[0].connectTo(busMaster0->findPort("control"));
    transactionMasters_[1].connectTo(busMaster1->findPort("control"));
    timer_control.connectTo(timer->findPort("timer_control"));

    applyOwnParameters();
    // A debugger may run the engine before "init" hands the channels their
    // parameters again.
    copy_channel_parameters();
    // An out-of-range size is reported, but creation goes on with the clamped size, which the
    // channels have already been given.
    const int64_t asked = integerParameter(DMAC_FIFO_SIZE);
    if (asked != static_cast<int64_t>(fifoSize()))
        printfMessage(loom::kSeverityError, "%s: fifo_size %lld is not supported, using %u\n",
                      getName().c_str(), static_cast<long long>(asked), fifoSize());
}

Component__BD417_DMAC::~Component__BD417_DMAC() = default;

uint32_t Component__BD417_DMAC::maxTransfer() const {
    return static_cast<uint32_t>(integerParameter(DMAC_MAX_TRANSFER));
}

uint32_t Component__BD417_DMAC::activateDelay() const {
    return static_cast<uint32_t>(integerParameter(DMAC_ACTIVATE_DELAY));
}

// Clamps the parameter to the supported range on every call, so callers never see the raw value.
// The constructor compares the two to decide on its message.
uint32_t Component__BD417_DMAC::fifoSize() const {
    const int64_t asked = integerParameter(DMAC_FIFO_SIZE);
    if (asked < kMinimumFifoSize) return kMinimumFifoSize;
    if (asked > kMaximumFifoSize) return kMaximumFifoSize;
    return static_cast<uint32_t>(asked);
}

// ---- Registers ----

uint32_t Component__BD417_DMAC::readRegister(uint32_t offset) {
    using namespace loom::periph;
    // Offsets fall into three ranges: controller, channels, and the rest. For a channel the
    // remainder by the stride selects the register, so one set of channel offsets serves all of
    // them. In the last range an offset outside the identification block reads 0.
    if (offset < kDmacChannelBase) return readControllerRegister(offset);
    if (offset < kDmacChannelEnd)
        return readChannelRegister(engine_.channels[dmacChannelOf(offset)], offset % kDmacChannelStride);
    return isIdentificationOffset(offset) ? identificationRegister(kDmacIdentification, offset) : 0;
}

void Component__BD417_DMAC::writeRegister(uint32_t offset, uint32_t value) {
    using namespace loom::periph;
    // There is no branch for offsets past the channels, so a write to the identification registers
    // has no effect.
    if (offset < kDmacChannelBase)
        writeControllerRegister(offset, value);
    else if (offset < kDmacChannelEnd)
        writeChannelRegister(engine_.channels[dmacChannelOf(offset)], offset % kDmacChannelStride, value);
}

uint32_t Component__BD417_DMAC::readControllerRegister(uint32_t offset) {
    using namespace loom::periph;
    switch (offset) {
        // The status registers show the raw bits after masking, while the raw registers show them
        // unmasked. A masked event therefore stays readable and appears once its mask bit is set.
        case IntStatus:
            return (raw_tc & tc_mask) | (raw_err & err_mask);
        case IntTCStatus:
            return raw_tc & tc_mask;
        case IntErrorStatus:
            return raw_err & err_mask;
        case RawIntTCStatus:
            return raw_tc;
        case RawIntErrorStatus:
            return raw_err;
        case EnabledChannels:
            return enabled_channels;
        case SoftBReq:
        case SoftSReq:
        case SoftLBReq:
        case SoftLSReq:
            // The distance from SoftBReq in words is the request bit: a register 8 bytes further
            // on gives bit 2. The write side uses the same formula, so the four registers must
            // stay in consecutive words.
            return soft_request_bits((offset - SoftBReq) / 4);
        case Configuration:
            return dmac_config;
        case Sync:
            return dmac_sync;
        default:
            return 0;
    }
}

void Component__BD417_DMAC::writeControllerRegister(uint32_t offset, uint32_t value) {
    using namespace loom::periph;
    switch (offset) {
        // Writing 1 clears a bit and writing 0 leaves it. With raw_tc 0x6, a write of 0x2 leaves
        // 0x4, and the outputs drop only when no unmasked bit remains.
        case IntTCClear:
            raw_tc &= ~value;
            update_interrupts();
            break;
        case IntErrClear:
            raw_err &= ~value;
            update_interrupts();
            break;
        case SoftBReq:
        case SoftSReq:
        case SoftLBReq:
        case SoftLSReq:
            write_soft_requests(value, 1u << ((offset - SoftBReq) / 4));
            break;
        case Configuration:
            write_configuration(value);
            break;
        case Sync:
            dmac_sync = value & dmac_fields::kSyncKept.mask();
            break;
        default:
            break;
    }
}

uint32_t Component__BD417_DMAC::readChannelRegister(DmacChannel& channel, uint32_t offset) {
    using namespace loom::periph;
    switch (offset) {
        case ChannelSrcAddr:
            return channel.src_addr;
        case ChannelDstAddr:
            return channel.dst_addr;
        case ChannelLLI:
            return channel.lli;
        case ChannelControl:
            // The transfer size field reads as 0, and it is cleared in the stored word as well, so
            // this read changes the channel.
            channel.control &= ~kControlTransferSizeMask;
            return channel.control;
        case ChannelConfig:
            // The not-empty flag is worked out from the FIFO at the time of the read, so any value
            // a write put in that bit is replaced.
            channel.config = channel.fifo.empty() ? channel.config & ~kConfigFifoNotEmpty
                                                  : channel.config | kConfigFifoNotEmpty;
            return channel.config;
        default:
            return 0;
    }
}

void Component__BD417_DMAC::writeChannelRegister(DmacChannel& channel, uint32_t offset, uint32_t value) {
    using namespace loom::periph;
    switch (offset) {
        case ChannelSrcAddr:
            channel.src_addr = value;
            break;
        case ChannelDstAddr:
            channel.dst_addr = value;
            break;
        case ChannelLLI:
            channel.lli = value & ~dmac_fields::kLliZero.mask();
            break;
        case ChannelControl:
            engine_.decode_control(channel, value);
            break;
        case ChannelConfig:
            write_channel_config(channel, value);
            break;
        default:
            break;
    }
}

// Collects one request bit from every line into a word, with line n in bit n. A line whose request
// word has bit 2 set shows up only when bit is 2.
uint32_t Component__BD417_DMAC::soft_request_bits(uint32_t bit) const {
    uint32_t bits = 0;
    for (const auto& line : engine_.lines) bits |= ((line.requestWord() >> bit) & 1) << line.number;
    return bits;
}

void Component__BD417_DMAC::write_soft_requests(uint32_t lines, uint32_t bits) {
    // All selected lines are updated before the single arbitration, so channels started by one
    // write compete on equal terms.
    for (uint32_t k = 0; k < kDmacLineCount; ++k)
        if (lines & (1u << k)) set_soft_request(k, bits);
    arbitrate();
}

void Component__BD417_DMAC::write_configuration(uint32_t value) {
    // A write that leaves the stored bits as they are ends here, so repeating an enable neither
    // resumes the engine nor triggers arbitration.
    if ((value & kConfigurationBits) == dmac_config) return;
    engine_.m1_big_endian = dmac_fields::kConfigurationMaster0BigEndian.valueIn(value) != 0;
    engine_.m2_big_endian = dmac_fields::kConfigurationMaster1BigEndian.valueIn(value) != 0;
    dmac_config = value & kConfigurationBits;
    // Disabling suspends the engine and also drops the software requests of every line, so none of
    // them is still waiting at the next enable. Channel settings are left alone.
    if (dmac_fields::kConfigurationEnable.valueIn(value) == 0) {
        suspend_engine();
        for (uint32_t k = 0; k < kDmacLineCount; ++k) clear_soft_request(k, loom::periph::kAllRequests);
    } else {
        resume_engine();
    }
}

void Component__BD417_DMAC::write_channel_config(DmacChannel& channel, uint32_t value) {
    using namespace loom::periph;
    // The old enable bit has to be read before config is overwritten below, because both
    // transitions are worked out from it.
    const bool wasEnabled = (channel.config & kConfigEnable) != 0;
    const bool enables = !wasEnabled && (value & kConfigEnable) != 0;
    const bool disables = wasEnabled && (value & kConfigEnable) == 0;
    const uint32_t bit = bitOfChannel(channel.number);
    channel.halt = (value & kConfigHalt) != 0;
    if (enables) engine_.latch_flow_control(channel, value);
    // A write to a channel that was already enabled makes it Active again, which brings a halted
    // channel back. If the new value still has the halt bit, the channel goes back to Waiting
    // after its next step.
    channel.state = wasEnabled ? ChannelState::Active : ChannelState::Idle;
    channel.config = value;
    // The mask bits live in the channel's configuration but are gathered in one word per interrupt
    // kind. Unmasking can raise an output at once if the raw bit is already set, hence the update
    // that follows.
    tc_mask = (value & kConfigTerminalCountMask) ? tc_mask | bit : tc_mask & ~bit;
    err_mask = (value & kConfigErrorMask) ? err_mask | bit : err_mask & ~bit;
    update_interrupts();
    if (enables) {
        // The channel is linked to its request lines before it becomes Active and takes part in
        // the arbitration below.
        engine_.link_channel(channel.number);
        enabled_channels |= bit;
        channel.state = ChannelState::Active;
        channel.config |= kConfigEnable;
    }
    // Disabling throws away whatever is still in the FIFO. The arbitration at the end then moves
    // current_channel off this channel.
    if (disables) {
        enabled_channels &= ~bit;
        channel.state = ChannelState::Idle;
        channel.config &= ~kConfigEnable;
        channel.fifo.clear();
    }
    arbitrate();
}

// ---- Requests and responses ----

void Component__BD417_DMAC::dma_request(uint32_t k, unsigned int word) {
    auto& line = engine_.lines[k];
    // The word is stored even when no channel is linked to the line, so the request level is on
    // record if one is linked later.
    line.hardware = word;
    if (line.linked_channel < 0) return;
    engine_.refresh_requests(k);
    request_channel(static_cast<uint32_t>(line.linked_channel));
}

void Component__BD417_DMAC::set_soft_request(uint32_t k, uint32_t bits) {
    // Adds to the software bits already set and refreshes the line, but does not start the engine.
    // write_soft_requests arbitrates once it has set them all.
    engine_.lines[k].software |= bits;
    engine_.refresh_requests(k);
}

void Component__BD417_DMAC::clear_soft_request(uint32_t k, uint32_t bits) {
    engine_.lines[k].software &= ~bits;
    engine_.refresh_requests(k);
}

void Component__BD417_DMAC::send_response(int32_t k, uint32_t word) {
    // A negative number means that this side of the channel has no request line, and it must not
    // be used as an index.
    if (k < 0) return;
    auto& response = dma_port[k].connector.response;
    if (!response.isUnbound()) response(word);
}

// ---- Engine scheduling ----

void Component__BD417_DMAC::arbitrate() {
    // The lowest-numbered channel that is enabled and in a serving state wins. With channels 1 and
    // 2 enabled and 1 Waiting, channel 2 is chosen. The channel that loses its place is marked
    // preempted, and if none qualifies current_channel becomes -1, which ends run_channels.
    const int32_t previous = current_channel;
    for (uint32_t n = 0; n < kDmacChannelCount; ++n) {
        if ((enabled_channels & bitOfChannel(n)) == 0 || !serving(engine_.channels[n].state)) continue;
        current_channel = static_cast<int32_t>(n);
        if (current_channel != previous && previous != -1) engine_.channels[previous].preempted = true;
        activate();
        return;
    }
    current_channel = -1;
}

void Component__BD417_DMAC::request_channel(uint32_t c) {
    const int32_t channel = static_cast<int32_t>(c);
    // A request takes over only from a higher-numbered channel: with channel 3 current, a request
    // for 1 replaces it, while one for 5 has to wait for a later arbitration.
    if (serving(engine_.channels[c].state)) {
        if (current_channel == -1) {
            current_channel = channel;
        } else if (channel < current_channel) {
            engine_.channels[current_channel].preempted = true;
            current_channel = channel;
        }
    }
    activate();
}

void Component__BD417_DMAC::activate() {
    // Besides keeping batches apart, this stops recursion: run_channels calls arbitrate, which
    // calls activate again while the flag is still set.
    if (engine_busy) return;
    engine_busy = true;
    // With a delay configured nothing runs here. The first batch starts from timer_signal when the
    // timer expires, and the flag stays set until then.
    if (activateDelay() != 0) {
        timer_control.connector.set(activateDelay());
        return;
    }
    // The budget used becomes the wait before the next batch: a full batch of 256 sets the timer
    // to 256. A result of 0 means there was nothing to do, so the flag is released for the next
    // request.
    const uint32_t next = run_channels(maxTransfer());
    if (next != 0)
        timer_control.connector.set(next);
    else
        engine_busy = false;
}

unsigned int Component__BD417_DMAC::timer_signal() {
    // Continues the work started by activate and hands the next delay back to the timer. On 0 the
    // engine becomes idle, and a later request must start it again.
    const uint32_t next = run_channels(maxTransfer());
    if (next == 0) engine_busy = false;
    return next;
}

void Component__BD417_DMAC::suspend_engine() {
    // Both steps are needed: the flag blocks new activations, and the cancel stops a pending timer
    // callback from running the channels anyway.
    engine_busy = true;
    timer_control.connector.cancel();
}

void Component__BD417_DMAC::resume_engine() {
    // A timer that is set means a batch is already pending, so the engine is not suspended and
    // that callback will carry on. Otherwise the flag has to be cleared before arbitrate, or
    // activate would return at once.
    if (timer_control.connector.isSet()) return;
    engine_busy = false;
    arbitrate();
}

// Runs channels until none is current or the budget is spent, and returns the amount used. With a
// budget of 256 and a step that leaves 240, it returns 16 if no channel is left. Only Active steps
// use budget. Each must lower it, change the channel's state or lose the current place, or the
// loop would not end.
uint32_t Component__BD417_DMAC::run_channels(uint32_t budget) {
    uint32_t left = budget;
    for (;;) {
        if (current_channel == -1) return budget - left;
        if (left == 0) return budget;
        const uint32_t n = static_cast<uint32_t>(current_channel);
        DmacChannel& channel = engine_.channels[n];
        switch (channel.state) {
            // A channel in these states cannot go on, so arbitration either picks another one or
            // sets -1, which ends the loop.
            case ChannelState::Idle:
            case ChannelState::Waiting:
                arbitrate();
                break;
            case ChannelState::Active:
                left = engine_.step_channel(channel, left);
                send_responses(channel);
                // The terminal count is recorded in the step that reaches Done, and only if the
                // channel's control word asks for it.
                if (channel.state == ChannelState::Done &&
                    (channel.control & loom::periph::kControlTerminalCountEnable)) {
                    raw_tc |= bitOfChannel(n);
                    update_interrupts();
                }
                // Halt is applied after the step, so a halted channel still completes the step in
                // progress before it leaves the serving states.
                if (channel.halt) channel.state = ChannelState::Waiting;
                break;
            case ChannelState::Done:
                clear_line_soft_requests(channel);
                // If there is no further linked item to load, the channel is disabled, and
                // disable_channel also arbitrates for the next one.
                if (!engine_.load_next_lli(n)) disable_channel(channel);
                break;
            case ChannelState::Error:
                clear_line_soft_requests(channel);
                raw_err |= bitOfChannel(n);
                update_interrupts();
                disable_channel(channel);
                break;
        }
    }
}

void Component__BD417_DMAC::send_responses(DmacChannel& channel) {
    // A response word of 0 means nothing to send. The word is zeroed after sending so that the
    // next step does not repeat it.
    if (channel.src_resp != 0) {
        send_response(channel.src_line, channel.src_resp);
        channel.src_resp = 0;
    }
    if (channel.dst_resp != 0) {
        send_response(channel.dst_line, channel.dst_resp);
        channel.dst_resp = 0;
    }
}

void Component__BD417_DMAC::clear_line_soft_requests(const DmacChannel& channel) {
    // Both ends of the transfer are handled. A side without a line is skipped, and so is a line
    // with no software request, which saves a needless refresh.
    for (int32_t line : {channel.src_line, channel.dst_line})
        if (line >= 0 && engine_.lines[line].software != 0)
            clear_soft_request(line, loom::periph::kAllRequests);
}

void Component__BD417_DMAC::disable_channel(DmacChannel& channel) {
    // The enable bit and the state are cleared before arbitrate runs, so this channel cannot be
    // chosen again.
    enabled_channels &= ~bitOfChannel(channel.number);
    channel.state = ChannelState::Idle;
    channel.config &= ~loom::periph::kConfigEnable;
    channel.fifo.clear();
    arbitrate();
}

void Component__BD417_DMAC::raiseChannelError(uint32_t channel) {
    // Only records the error and updates the outputs. The channel's state and enable bit stay as
    // they are.
    raw_err |= bitOfChannel(channel);
    update_interrupts();
}

void Component__BD417_DMAC::update_interrupts() {
    const bool terminalCount = (raw_tc & tc_mask) != 0;
    const bool error = (raw_err & err_mask) != 0;
    // The levels are in the order of the outputs below, and the combined output is the OR of the
    // other two. With raw_tc and tc_mask both 0x4 and no error, inttc and intr are asserted and
    // interr is not.
    const bool levels[] = {terminalCount, error, terminalCount || error};
    Signal_45* outputs[] = {&inttc, &interr, &intr};
    for (size_t i = 0; i < outputLevels_.size(); ++i) {
        auto& setValue = outputs[i]->connector.setValue;
        // Only changes are signalled. For an unbound output the recorded level is left alone, so
        // it does not claim a level that was never sent. The level is recorded before the call, so
        // a nested update sees the new one.
        if (levels[i] == outputLevels_[i] || setValue.isUnbound()) continue;
        outputLevels_[i] = levels[i];
        setValue(levels[i] ? loom::SignalState::Asserted : loom::SignalState::Released);
    }
}

// ---- Life cycle ----

void Component__BD417_DMAC::initAfterChildren() {
    // Has to run after the children, because the generators come through the control ports of the
    // two bus masters.
    init_controller();
}

void Component__BD417_DMAC::init_controller() {
    for (size_t m = 0; m < transactionMasters_.size(); ++m) {
        auto& create = transactionMasters_[m].connector.createTransactionGenerator;
        // Each master gets a read and a write generator: master 1 uses slots 2 and 3.
        // ownedGenerators_ keeps the ownership and engine_ only borrows the pointers.
        ownedGenerators_[2 * m].reset(create());
        ownedGenerators_[2 * m + 1].reset(create());
        engine_.generators.read[m] = ownedGenerators_[2 * m].get();
        engine_.generators.write[m] = ownedGenerators_[2 * m + 1].get();
    }
    // The engine starts out suspended. It is released by resume_engine, after a Configuration
    // write with the enable bit set.
    engine_busy = true;
    copy_channel_parameters();
    outputLevels_ = {};
    clear_state();
}

void Component__BD417_DMAC::copy_channel_parameters() {
    const bool generateClear = integerParameter(DMAC_GENERATE_CLEAR) != 0;
    for (DmacChannel& channel : engine_.channels) {
        channel.fifo_size = fifoSize();
        channel.generate_clear = generateClear;
    }
}

void Component__BD417_DMAC::resetAfterChildren(int) {
    // The engine is stopped before its state is cleared. The interrupt update comes last, since
    // with the raw bits and masks at 0 it releases any output that was still asserted.
    suspend_engine();
    clear_state();
    update_interrupts();
}

void Component__BD417_DMAC::reset_controller(int level) {
    // Does for the reset input what the framework's reset does: children first, then this
    // component. Controls without a bound reset are skipped.
    for (auto& control : childControls_)
        if (!control.connector.reset.isUnbound()) control.connector.reset(level);
    resetAfterChildren(level);
}

void Component__BD417_DMAC::resetInSetValue(loom::SignalState state) {
    // Only assertion resets. Release does nothing, and the engine stays suspended until software
    // enables the controller again.
    if (state == loom::SignalState::Asserted) reset_controller(0);
}

void Component__BD417_DMAC::clear_state() {
    // Clears the register state without touching the outputs or the channel parameters, so a
    // caller that needs the outputs to follow must call update_interrupts afterwards.
    raw_tc = raw_err = tc_mask = err_mask = dmac_config = dmac_sync = 0;
    current_channel = -1;
    engine_.m1_big_endian = engine_.m2_big_endian = false;
    enabled_channels = 0;
    engine_.clear_channels_and_lines();
}

// The children have had their "terminate"; the channels forget the
// generators before they go.
void Component__BD417_DMAC::terminateOwnPart() {
    clear_state();
    engine_.generators = {};
    for (auto& generator : ownedGenerators_) generator.reset();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
