// The bus slave's construction, destruction, configuration, reset port,
// calls to the owner's device port and trace events.
#include "bus/slave/bus_slave.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bus/channel/operation_table.h"
#include "bus/fastram/fast_ram_config.h"
#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/slave/bus_slave_qedi.h"
#include "bus/slave/unaligned_env.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"
#include "runtime/system_helpers.h"

namespace qfx {

namespace {

// The operation of a plain read or write: the one the common path serves.
constexpr uint32_t kPlainOperation = 18;
// The beat size code served without narrowing when the width names none.
constexpr uint32_t kWidestBeatCode = 4;

}  // namespace

BusSlave::BusSlave(const std::string& name, loom::SimulationEngine* context, uint64_t size, int32_t widthCode)
    : loom::Component(name, context), context_(context), size_(size), widthCode_(widthCode) {
    // Without a context qedi_ stays null, and the trace methods test for that before they fire.
    if (context_ != nullptr)
        qedi_ = std::make_unique<BusSlave_QEDI>(getHierarchicalName(), loom::systemComponentOf(context_));
    // The record's constructor leaves the reserved word alone.
    config_.reserved = 0;
    // Needs widthCode_ and config_, both set by now; the gates would otherwise keep their in-class
    // defaults until the first configure().
    recomputeGates();
    fastRam_ = FastRAM::getConfig().valid();
    fillTemplate_ = std::make_unique<MemoryPage>(0, *this);

    reportUnalignedShares();

    // The bindings hold this slave's address, so the object has to stay where it was constructed.
    auto& c = control_.connector;
    loom::bindBehaviour<&BusSlave::setFillPattern>(c.setFillPattern, this);
    loom::bindBehaviour<&BusSlave::setAccess>(c.setAccess, this);
    loom::bindBehaviour<&BusSlave::getReadStorage>(c.getReadStorage, this);
    loom::bindBehaviour<&BusSlave::getWriteStorage>(c.getWriteStorage, this);
    loom::bindBehaviour<&BusSlave::getRegionIterHandle>(c.getRegionIterHandle, this);
    loom::bindBehaviour<&BusSlave::getNextRegionInfo>(c.getNextRegionInfo, this);
    loom::bindBehaviour<&BusSlave::closeRegionIterHandle>(c.closeRegionIterHandle, this);
    loom::bindBehaviour<&BusSlave::provideReadStorage>(c.provideReadStorage, this);
    loom::bindBehaviour<&BusSlave::provideReadStorageEx>(c.provideReadStorageEx, this);
    loom::bindBehaviour<&BusSlave::provideWriteStorage>(c.provideWriteStorage, this);
    loom::bindBehaviour<&BusSlave::provideWriteStorageEx>(c.provideWriteStorageEx, this);
    loom::bindBehaviour<&BusSlave::provideReadWriteStorage>(c.provideReadWriteStorage, this);
    loom::bindBehaviour<&BusSlave::provideReadWriteStorageEx>(c.provideReadWriteStorageEx, this);
    loom::bindBehaviour<&BusSlave::configure>(c.configure, this);
    loom::bindBehaviour<&BusSlave::resetControl>(c.reset, this);
    loom::bindBehaviour<&BusSlave::revokePrefetch>(device_.connector.revokePrefetch, this);
    loom::bindBehaviour<&BusSlave::doReadAccess>(qfxbus_s_.connector.doReadAccess, this);
    loom::bindBehaviour<&BusSlave::doWriteAccess>(qfxbus_s_.connector.doWriteAccess, this);
    loom::bindBehaviour<&BusSlave::setResetValue>(reset_.connector.setValue, this);
    legacyAdapter_.bindBehaviours();
    setFillPattern(0, 0);

    // Published after the behaviours are bound, so a port found by name already has its handlers.
    publishSlavePort("qfxbus_s", &qfxbus_s_);
    publishSlavePort("device", &device_);
    publishSlavePort("control", &control_);
    publishSlavePort("reset", &reset_);
    // An existing binding is kept; the default handler is bound only when nothing answers yet.
    auto& populate = loom::Component::controlPort().connector.populateQEDIMap;
    if (populate.isUnbound()) loom::bindBehaviour<&loom::Component::populateQEDIMap>(populate, this);

    if (qedi_) {
        registerInterface("", static_cast<quorix::QEDI*>(qedi_.get()));
        qedi_->registerSources();
        // Set only when the debug interface exists, which lets dmiTraceWanted() answer with a null
        // test and no look at qedi_.
        dmiSource_ = &qedi_->dmi;
    }
}

BusSlave::~BusSlave() {
    // The set holds bare pointers to pages that pages_ owns, so it is emptied first. The pages go
    // before the buffers because they may still refer to region storage.
    pageSet_.clear();
    pages_.clear();
    for (const Buffer& buffer : buffers_) {
        // Each buffer goes back the way it was obtained, and a heap buffer must be released with
        // the same alignment it was allocated with.
        if (buffer.mapped)
            freePages(buffer.pointer, buffer.bytes);
        else
            ::operator delete (buffer.pointer, std::align_val_t{buffer.alignment});
    }
    buffers_.clear();
    if (qedi_) {
        // The interface is withdrawn while its object still exists, and dmiSource_ is cleared
        // because it points into that object.
        unregisterInterface("");
        dmiSource_ = nullptr;
        qedi_.reset();
    }
}

// A null config leaves the current settings alone. Otherwise the whole record is replaced, not
// merged, so a caller that wants to change one field must fill in the others as well.
void BusSlave::configure(slave_config_t* config) {
    if (config == nullptr) return;
    std::memcpy(&config_, config, sizeof config_);
    // The access path reads the cached gates, not config_, so they would keep describing the old
    // settings without this call.
    recomputeGates();
}

void BusSlave::recomputeGates() {
    // Both conditions must hold: the plain operation's class is enabled and memory is not tracked.
    plainServed_ = requestClassEnabled(config_.requestClassMask, kPlainOperation) && !config_.trackedMemory;
    // A width code of 2 limits the common path to 4-byte beats; -1, a width with no code, gives
    // the limit 4, which is 16 bytes.
    fastSizeLimit_ = widthCode_ < 0 ? kWidestBeatCode : static_cast<uint32_t>(widthCode_);
}

void BusSlave::setResetValue(loom::SignalState state) {
    // Other states are ignored, so releasing reset does not invalidate the channels a second time.
    if (state == loom::SignalState::Asserted) invalidateAllChannels();
}

void BusSlave::traceDirectAccess(uint32_t operation, uint64_t address, uint32_t size, uint64_t storage) {
    if (qedi_) qedi_->dmi.fire(operation, address, size, storage);
}

void BusSlave::traceUninitializedRead(uint64_t address, uint8_t widthBits, uint32_t byteMask) {
    if (!qedi_) return;
    // Byte i of the mask words is 0xFF where bit i of the byte mask is set.
    uint64_t masks[2] = {0, 0};
    // A byte mask of 0x0103 gives masks[0] = 0xFFFF and masks[1] = 0xFF. The constant is widened
    // to 64 bits because the shift reaches 56, and mask bits above 15 are ignored.
    for (uint32_t i = 0; i < 16; ++i)
        if ((byteMask >> i) & 1u) masks[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    qedi_->uninitializedRead.fire(address, widthBits, masks[0], masks[1]);
}

void BusSlave::traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction) {
    if (qedi_) qedi_->unmonitoredExclusive.fire(address, nonSecure, direction);
}

void BusSlave::traceAtomicAccess(const ReadTransaction& tx, const uint8_t* stored) {
    // Asking first whether the event would go anywhere spares untraced atomics the dynamic cast
    // and the decoding below.
    if (!qedi_ || !qedi_->atomicAccess.wouldEmit()) return;
    // A request without an extension casts to null and leaves at the next test.
    const auto* extension = dynamic_cast<const RequestExtension*>(tx.getRequest()->extension);
    if (extension == nullptr || extension->kind != RequestExtension::KIND_FAR_ATOMIC) return;
    // This cast checks nothing at run time; it relies on the kind test just above, so the two must
    // stay in this order.
    const auto& record = *static_cast<const far_atomic::far_atomic_request_t*>(extension->record);
    if (record.operation == far_atomic::atomic_metadata_op) return;

    using Bytes = BusSlave_QEDI::Bytes;
    // Capped so that a large size field cannot make the lengths below exceed the operand limit.
    const uint32_t n = std::min<uint32_t>(record.size, far_atomic::far_atomic_request_t::kMaxOperandSize);
    const bool compareAndSwap = record.operation == far_atomic::atomic_compare_and_swap;
    // A compare-and-swap operand is the compare value, then the replacement.
    const Bytes operand{n, record.operand + (compareAndSwap ? n : 0)};
    const Bytes compare{compareAndSwap ? n : 0, record.operand};
    // Length 0 tells that no prior value was captured, so whatever the array holds is not reported
    // as loaded data.
    const Bytes loaded{record.priorCaptured ? n : 0, record.priorValue};
    const TransactionAttributes* attributes = tx.getAttributes();
    // A transaction without attributes reports NO_MASTER_ID, and its flags read as 0. The stored
    // pointer is passed with length n, so the caller must supply at least that many bytes.
    qedi_->atomicAccess.fire(attributes ? attributes->masterId : TransactionAttributes::NO_MASTER_ID,
                             tx.getAddress(), (tx.getAttributeFlags() & attr::SECURITY_BIT0) != 0,
                             static_cast<far_atomic::far_atomic_op_t>(record.operation),
                             BusSlave_QEDI::SUCCESS, operand, compare, loaded, Bytes{n, stored});
}

}  // namespace qfx
