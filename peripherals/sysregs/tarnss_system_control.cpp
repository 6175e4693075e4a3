/*
 * Turns register accesses and input signals into the block's debug enable, reset, boot wait,
 * wake-up and vector table outputs. Bus accesses arrive through the slave child and device_, other
 * accesses through readRegister and writeRegister, and both end in busRead or busWrite, which
 * split them between the forwarded matrix window and the block's own registers. Register writes
 * and input signals change shared flags, and driveDebugEnables and evaluateResets then work out
 * the outputs from those flags. The constructor wires the ports, initAfterChildren loads the boot
 * wait and takes the window's generator, and resetAfterChildren restores state according to the
 * reset level.
 */
#include "peripherals/sysregs/tarnss_system_control.h"

#include <iterator>
#include <memory>
#include <string>

#include "bus/master/bus_master_factory.h"
#include "framework/composite/leaf_description.h"
#include "framework/composite/leaf_factory.h"
#include "framework/composite/leaf_table.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysregs/sysregs_port_only.h"
#include "peripherals/sysregs/sysregs_rows.h"
#include "peripherals/sysregs/system_control_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::SignalState;
using loom::periph::kResetRequestCount;
using loom::periph::kResetRequests;
using loom::periph::ResetClass;
using loom::periph::resetSyndromeBit;

// Positions in kSystemControlParameters, used as indexes by integerParameter. A row added or moved
// there must be added or moved here too, or a parameter is read from the wrong row.
enum SystemControlParameterRow { SYSCTRL_PLATFORM_TYPE_ROW, SYSCTRL_CPU0WAIT_ROW, SYSCTRL_CPU1WAIT_ROW };

// CPUWAIT from the parameters cpu0wait and cpu1wait.
uint32_t processorWaitOf(int64_t cpu0wait, int64_t cpu1wait) {
    // Any non-zero parameter counts as set, so cpu0wait 0 with cpu1wait 1 gives 2: only processor
    // 1 waits.
    return (cpu0wait != 0 ? 1u : 0u) | (cpu1wait != 0 ? 2u : 0u);
}
// Positions in kSystemControlChildren, in the same order as its rows.
enum SystemControlChild { SYSCTRL_BUS_SLAVE, SYSCTRL_BUS_MASTER };

using namespace loom::periph::system_control;

// Ten bits, 0 to 9, so the software request in bit 9 is among those a syndrome write can keep.
constexpr uint32_t SYNDROME_BITS = 0x3FF;
// Bits 1 and 4 to 7. Only these can be stored in RESET_MASK; a request with any other syndrome bit
// passes whatever the mask holds.
constexpr uint32_t MASKABLE_REQUESTS = 0xF2;
constexpr uint32_t SOFTWARE_REQUEST_BIT = 1u << 9;
constexpr uint32_t RETENTION_BITS = 0xFFFF;
// Clears the low six bits, so a table address is a multiple of 64: 0x10000047 is stored as
// 0x10000040.
constexpr uint32_t VECTOR_TABLE_BITS = 0xFFFFFFC0;
constexpr uint32_t PROCESSOR_BITS = 0x3;
// WICCTRL reads each enable in bit i and again in bit 16 + i.
constexpr uint32_t WAKE_UP_MIRROR_SHIFT = 16;

// The position here is the index i used throughout for a debug enable: its port names, its bit in
// debugSelect_ and debugValue_, and its bit pair 2i and 2i + 1 in the registers. Reordering the
// names would move register bits to other ports.
constexpr const char* kDebugEnableNames[] = {"dbgen", "niden", "spiden", "spniden"};

// The order must match SystemControlParameterRow. The names matter too, because resetValueOf looks
// up cpu0wait and cpu1wait by name.
constexpr loom::ParameterRow kSystemControlParameters[] = {
    sysregs::platformTypeParameter(3, sysregs::kPlatformTypesToTavi),
    loom::boolParameter("cpu0wait", false, false, "Whether to hold cpu0 in reset at boot"),
    loom::boolParameter("cpu1wait", true, false, "Whether to hold cpu1 in reset at boot"),
};

constexpr loom::LeafStorageRow kSystemControlStorage[] = {sysregs::kPlatformTypeStorage};

const loom::GeneratedChildRow kSystemControlChildren[] = {
    sysregs::registerWindowSlave<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemControl>(),
    {"busmaster", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
};

// The debug view: INITSVRTOR1, the matrix window and the identification
// block are not in it.
constexpr auto kSystemControlView =
    loom::debugViewOf<loom::debugViewCount(kSystemControlRegisterRows)>(kSystemControlRegisterRows);
// Stops the build when a change to the register rows alters how many of them the debugger is
// shown.
static_assert(kSystemControlView.size() == 11, "the debug view lists 11 registers");

SignalState signalLevel(bool asserted) {
    return asserted ? SignalState::Asserted : SignalState::Released;
}

// An output that nothing is connected to is passed over, so callers can update their own state
// without caring how the block is wired.
void driveIfBound(Signal_45& output, SignalState state) {
    if (!output.connector.setValue.isUnbound()) output.connector.setValue(state);
}

// Binds one member function to a whole array of inputs: the adapter carries the index, which tells
// the handler which input changed.
template <auto Member, class Connector, class Owner>
void bindIndexedInput(Connector& connector, Owner* owner, uint32_t index) {
    connector.addBindingAdapter(Connector::template adapter<Member>(owner, index));
}

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_SystemControl::kType = {
    "TarnSS_SystemControl", "Other", "Tarn Subsystem System Control registers"};

const loom::GeneratedTypeRow Component__TarnSS_SystemControl::kRow = {
    &kType,
    kSystemControlParameters,
    std::size(kSystemControlParameters),
    kSystemControlChildren,
    std::size(kSystemControlChildren),
    &loom::constructGenerated<Component__TarnSS_SystemControl>};

const loom::LeafDescription Component__TarnSS_SystemControl::kLeaf = {&kRow,
                                                                      {},
                                                                      kSystemControlStorage,
                                                                      std::size(kSystemControlStorage),
                                                                      kSystemControlView.data(),
                                                                      kSystemControlView.size(),
                                                                      &kTarnSS_SystemControlPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_SystemControl, Component__TarnSS_SystemControl::kRow)

Component__TarnSS_SystemControl::Component__TarnSS_SystemControl(const char* qualifiedName,
                                                                 loom::SimulationEngine* engine,
                                                                 const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Both children have to exist before the connections below, which look up ports on them.
    loom::ComponentBase* busSlave = createChild(kSystemControlChildren[SYSCTRL_BUS_SLAVE]);
    loom::ComponentBase* busMaster = createChild(kSystemControlChildren[SYSCTRL_BUS_MASTER]);

    using Self = Component__TarnSS_SystemControl;
    for (uint32_t i = 0; i < kDebugEnableCount; ++i)
        bindIndexedInput<&Self::debugEnableInput>(debugEnableIn_[i].connector.setValue, this, i);
    // Binds the external requests only. The software request has no input port and is raised by a
    // write to SWRESET.
    for (uint32_t n = 0; n < loom::periph::kResetRequestInputCount; ++n)
        bindIndexedInput<&Self::resetRequestInput>(resetRequestIn_[n].connector.setValue, this, n);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("pdcm_qfxbus_m", &pdcm_qfxbus_m);
    publishMasterPort("busmaster_control", &busmaster_control);
    for (uint32_t i = 0; i < kDebugEnableCount; ++i)
        publishMasterPort(std::string(kDebugEnableNames[i]) + "_out", &debugEnableOut_[i]);
    for (uint32_t p = 0; p < kProcessorCount; ++p) publishMasterPortIndexed("initsvtor", &initsvtor[p], p);
    for (uint32_t p = 0; p < kProcessorCount; ++p)
        publishMasterPortIndexed("cpuwait_out", &cpuwait_out[p], p);
    for (uint32_t p = 0; p < kProcessorCount; ++p)
        publishMasterPortIndexed("wicenable_out", &wicenable_out[p], p);
    for (uint32_t i = 0; i < kDebugEnableCount; ++i)
        publishSlavePort(std::string(kDebugEnableNames[i]) + "_in", &debugEnableIn_[i]);
    // The first kResetRequestInputCount rows of kResetRequests supply the port names, and n is
    // also the index into requestAsserted_. Rows with an input must therefore stay at the front of
    // that table.
    for (uint32_t n = 0; n < loom::periph::kResetRequestInputCount; ++n)
        publishSlavePort(kResetRequests[n].input, &resetRequestIn_[n]);
    publishMasterPort("po_reset", &po_reset);
    publishMasterPort("warm_reset", &warm_reset);

    // Incoming path: the published port leads to the slave child, whose device side leads to
    // device_.
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device_.port);
    // Outgoing path: the master child drives the published matrix bus, while its control port
    // supplies the generator that initAfterChildren hands to window_.
    busMaster->findPort("qfxbus_m")->connectTo(&pdcm_qfxbus_m);
    busmaster_control.connectTo(busMaster->findPort("control"));

    applyOwnParameters();
}

Component__TarnSS_SystemControl::~Component__TarnSS_SystemControl() = default;

int64_t Component__TarnSS_SystemControl::platformType() const {
    return integerParameter(SYSCTRL_PLATFORM_TYPE_ROW);
}

bool Component__TarnSS_SystemControl::windowForwarded() const {
    const int64_t platform = platformType();
    return platform == 2 || platform == 3;
}

// Rounds the offset down to its word, so 0x006 reads the register at 0x004. The access carries
// default attributes, and an empty result from the window becomes 0.
uint32_t Component__TarnSS_SystemControl::readRegister(uint32_t offset) {
    return busRead(offset & ~uint32_t{3}, qfx::TransactionAttributes{}).value_or(0);
}

// Passes the offset on as it stands, without the rounding of readRegister, and drops the success
// flag.
void Component__TarnSS_SystemControl::writeRegister(uint32_t offset, uint32_t value) {
    busWrite(offset, value);
}

std::optional<uint32_t> Component__TarnSS_SystemControl::busRead(uint32_t word,
                                                                 const qfx::TransactionAttributes&) {
    // Where the window is not forwarded it reads 0 and still counts as a success; only a forwarded
    // read can return an empty result.
    if (loom::periph::PowerMatrixWindow::contains(word)) return windowForwarded() ? window_.read(word) : 0;
    return readOwnRegister(word);
}

bool Component__TarnSS_SystemControl::busWrite(uint32_t word, uint32_t value) {
    // Without forwarding the write succeeds and goes nowhere. The short circuit keeps window_
    // untouched in that case.
    if (loom::periph::PowerMatrixWindow::contains(word))
        return !windowForwarded() || window_.write(word, value);
    writeOwnRegister(word, value);
    return true;
}

uint32_t Component__TarnSS_SystemControl::readOwnRegister(uint32_t word) const {
    switch (word) {
        case SECDBGSTAT: {
            uint32_t status = 0;
            for (uint32_t i = 0; i < kDebugEnableCount; ++i) {
                // The even bit shows the level of the input, not of the output, and the odd bit
                // shows the select flag. With dbgen_in asserted and only spniden selected, the
                // status is 0x01 | 0x80 = 0x81.
                if (debugInputAsserted_[i]) status |= 1u << (2 * i);
                if (debugSelect_ & (1u << i)) status |= 1u << (2 * i + 1);
            }
            return status;
        }
        case RESET_SYNDROME:
            return resetSyndrome_;
        case RESET_MASK:
            return resetMask_;
        case GRETREG:
            return retention_;
        case INITSVRTOR0:
        case INITSVRTOR1:
            // Relies on the two vector table registers being adjacent words, so that the distance
            // divided by 4 is the processor number.
            return initialVectorTable_[(word - INITSVRTOR0) / 4];
        case CPUWAIT:
            return processorWait_;
        case WICCTRL:
            // With both processors enabled the stored 0x3 reads as 0x00030003.
            return wakeUpEnables_ | wakeUpEnables_ << WAKE_UP_MIRROR_SHIFT;
        default:
            // Offsets without a case, SWRESET among them, read 0 unless they lie in the
            // identification range.
            return loom::periph::isIdentificationOffset(word)
                       ? loom::periph::identificationRegister(kSystemControlIdentification, word)
                       : 0;
    }
}

void Component__TarnSS_SystemControl::writeOwnRegister(uint32_t word, uint32_t value) {
    switch (word) {
        case SECDBGSET:
        case SECDBGCLR: {
            uint8_t values = 0;
            uint8_t selects = 0;
            // Splits the bit pairs into one value mask and one select mask. Writing 0x6 gives
            // selects 0b0001 from bit 1 and values 0b0010 from bit 2.
            for (uint32_t i = 0; i < kDebugEnableCount; ++i) {
                if (value & (1u << (2 * i))) values |= static_cast<uint8_t>(1u << i);
                if (value & (1u << (2 * i + 1))) selects |= static_cast<uint8_t>(1u << i);
            }
            // Only bits written as 1 have an effect. Setting 0x3 forces dbgen_out on whatever its
            // input does; clearing 0x2 afterwards lets the output follow the input again.
            if (word == SECDBGSET) {
                debugValue_ |= values;
                debugSelect_ |= selects;
            } else {
                debugValue_ &= static_cast<uint8_t>(~values);
                debugSelect_ &= static_cast<uint8_t>(~selects);
            }
            driveDebugEnables();
            break;
        }
        case RESET_SYNDROME:
            // The written value replaces the syndrome as a whole: a 0 bit clears a recorded cause
            // and a 1 bit sets it.
            resetSyndrome_ = value & SYNDROME_BITS;
            break;
        case RESET_MASK:
            resetMask_ = value & MASKABLE_REQUESTS;
            break;
        case SWRESET:
            // The request is a level and not a pulse: it stays active until a write with bit 9
            // clear or a level 0 reset.
            requestAsserted_[loom::periph::kSoftwareResetRequest] = (value & SOFTWARE_REQUEST_BIT) != 0;
            evaluateResets();
            break;
        case GRETREG:
            retention_ = value & RETENTION_BITS;
            break;
        case INITSVRTOR0:
        case INITSVRTOR1:
            writeInitialVectorTable((word - INITSVRTOR0) / 4, value);
            break;
        case CPUWAIT:
            // On platform type 0 the write is dropped, so CPUWAIT keeps reading the value loaded
            // at initialisation.
            if (platformType() != 0) writeProcessorWait(value & PROCESSOR_BITS);
            break;
        case WICCTRL:
            writeWakeUpEnables(value);
            break;
        default:
            break;
    }
}

void Component__TarnSS_SystemControl::debugEnableInput(uint32_t index, SignalState state) {
    // The level is stored even while the select flag overrides it, because SECDBGSTAT reports it
    // and the output returns to it once the flag is cleared.
    debugInputAsserted_[index] = state == SignalState::Asserted;
    driveDebugEnables();
}

void Component__TarnSS_SystemControl::resetRequestInput(uint32_t index, SignalState state) {
    requestAsserted_[index] = state == SignalState::Asserted;
    evaluateResets();
}

// Sends all four levels on each call, changed or not. A selected output takes its value flag, the
// others take the stored input level.
void Component__TarnSS_SystemControl::driveDebugEnables() {
    if (platformType() == 0) return;
    for (uint32_t i = 0; i < kDebugEnableCount; ++i) {
        const bool selected = (debugSelect_ & (1u << i)) != 0;
        const bool enabled = selected ? (debugValue_ & (1u << i)) != 0 : debugInputAsserted_[i];
        driveIfBound(debugEnableOut_[i], signalLevel(enabled));
    }
}

// Goes through every request again, not just the one that changed, because a reset output must
// stay asserted while another request of its class is still active. Both classes are worked out
// before either output is driven.
void Component__TarnSS_SystemControl::evaluateResets() {
    const bool platformZero = platformType() == 0;
    bool requested[2] = {false, false};
    for (uint32_t n = 0; n < kResetRequestCount; ++n) {
        const loom::periph::ResetRequestRow& row = kResetRequests[n];
        if (!requestAsserted_[n]) continue;
        if (platformZero) {
            // Platform type 0 knows only the warm class, takes only the rows marked for it, and
            // neither consults the mask nor records a syndrome bit.
            requested[static_cast<size_t>(ResetClass::Warm)] |= row.onPlatformZero;
            continue;
        }
        const uint32_t bit = resetSyndromeBit(n);
        // A maskable request counts only when its mask bit is 1. With RESET_MASK 0x10, a request
        // on bit 0x20 is passed over without a syndrome entry, while one on bit 0x10 goes through.
        if ((bit & MASKABLE_REQUESTS) && !(resetMask_ & bit)) continue;
        // Bits accumulate and outlast the request. A request still active sets its bit again at
        // the next evaluation, even if software has cleared it in between.
        resetSyndrome_ |= bit;
        requested[static_cast<size_t>(row.resetClass)] = true;
    }
    followResetClass(po_reset, powerOnResetActive_, requested[static_cast<size_t>(ResetClass::PowerOn)]);
    followResetClass(warm_reset, warmResetActive_, requested[static_cast<size_t>(ResetClass::Warm)]);
}

void Component__TarnSS_SystemControl::followResetClass(Signal_45& output, bool& active, bool requested) {
    if (requested == active) return;
    // Stored before the output is driven, so that anything reacting to the signal by calling back
    // into this block finds the new state.
    active = requested;
    driveIfBound(output, signalLevel(requested));
}

// Drives only the lines whose bit changes, which is why the old word must stay in place until the
// loop is done. Going from 0x2 to 0x3 drives processor 0 alone.
void Component__TarnSS_SystemControl::writeProcessorWait(uint32_t value) {
    for (uint32_t p = 0; p < kProcessorCount; ++p) {
        const bool waits = (value & (1u << p)) != 0;
        if (waits != ((processorWait_ & (1u << p)) != 0)) driveIfBound(cpuwait_out[p], signalLevel(waits));
    }
    processorWait_ = value;
}

// Unlike writeProcessorWait, this drives both lines on every write, changed or not.
void Component__TarnSS_SystemControl::writeWakeUpEnables(uint32_t value) {
    for (uint32_t p = 0; p < kProcessorCount; ++p)
        driveIfBound(wicenable_out[p], signalLevel((value & (1u << p)) != 0));
    wakeUpEnables_ = value & PROCESSOR_BITS;
}

void Component__TarnSS_SystemControl::writeInitialVectorTable(uint32_t processor, uint32_t value) {
    // A value port is never unbound (its fallback ignores values): what
    // counts is whether anything connected takes the address.
    auto& setValue = initsvtor[processor].connector.setValue;
    // With no receiver the write is dropped before anything is stored, so the register goes on
    // reading its former address.
    if (!setValue.isImplemented()) return;
    initialVectorTable_[processor] = value & VECTOR_TABLE_BITS;
    setValue(initialVectorTable_[processor]);
}

// Sends both levels unconditionally, for use after a reset, when the receivers may no longer hold
// what was last sent.
void Component__TarnSS_SystemControl::driveProcessorWait() {
    if (platformType() == 0) return;
    for (uint32_t p = 0; p < kProcessorCount; ++p)
        driveIfBound(cpuwait_out[p], signalLevel((processorWait_ & (1u << p)) != 0));
}

// Needs no instance. CPUWAIT is the one register whose value depends on the parameters; the others
// come from the register table, and an offset without a row gives 0.
uint32_t Component__TarnSS_SystemControl::resetValueOf(uint32_t offset, const loom::Params& parameters) {
    if (offset != CPUWAIT) {
        const loom::RegisterRow* row = loom::periph::system_control::kSystemControlRegisterTable.find(offset);
        return row ? row->reset : 0;
    }
    return processorWaitOf(loom::ownIntegerOf(kLeaf, parameters, "cpu0wait"),
                           loom::ownIntegerOf(kLeaf, parameters, "cpu1wait"));
}

void Component__TarnSS_SystemControl::initAfterChildren() {
    // The unique_ptr takes ownership of the new generator and passes it to window_, which gives it
    // up in terminateOwnPart. With nothing bound, no generator is attached.
    if (!busmaster_control.connector.createRandomContextTransactionGenerator.isUnbound())
        window_.attach(std::unique_ptr<qfx::RandomContextTransactionGenerator>(
            busmaster_control.connector.createRandomContextTransactionGenerator()));
    // The boot wait is loaded here because resetAfterChildren only sends the stored word and does
    // not compute it.
    processorWait_ =
        processorWaitOf(integerParameter(SYSCTRL_CPU0WAIT_ROW), integerParameter(SYSCTRL_CPU1WAIT_ROW));
    for (bool& request : requestAsserted_) request = false;
    powerOnResetActive_ = false;
    warmResetActive_ = false;
    retention_ = 0;
}

// Level 0 restores the registers and releases both resets, level 1 only ends the warm reset and
// keeps syndrome, mask, retention and requests. The boot wait lines are sent again at any level.
void Component__TarnSS_SystemControl::resetAfterChildren(int level) {
    if (level == 0) {
        retention_ = 0;
        debugSelect_ = 0;
        debugValue_ = 0;
        for (bool& input : debugInputAsserted_) input = false;
        // Must follow the clearing of selects and inputs: with both at zero, each output is sent
        // as released.
        driveDebugEnables();
        resetSyndrome_ = POWER_ON_SYNDROME;
        resetMask_ = 0;
        for (bool& request : requestAsserted_) request = false;
        // Driven directly and not through followResetClass, which would send nothing if the class
        // were already inactive.
        driveIfBound(po_reset, SignalState::Released);
        powerOnResetActive_ = false;
        driveIfBound(warm_reset, SignalState::Released);
        warmResetActive_ = false;
        for (uint32_t& address : initialVectorTable_) address = VECTOR_TABLE_RESET;
        wakeUpEnables_ = 0;
    } else if (level == 1) {
        driveIfBound(warm_reset, SignalState::Released);
        warmResetActive_ = false;
    }
    driveProcessorWait();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
