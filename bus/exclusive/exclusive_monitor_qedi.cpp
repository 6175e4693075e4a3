/*
 * Publishes the monitors' state as read-only debugger registers. A constant table gives each
 * monitor the same five registers, and the constructor adds them once per monitor under
 * consecutive numbers. A read comes in at readMonitorRegister, which splits the number back into
 * monitor and slot and lets registerValue fetch the value from the debug view. Nothing is cached
 * except the extent, which is fixed at construction, so a read reflects what the view answers at
 * that moment.
 */
#include "bus/exclusive/exclusive_monitor_qedi.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "bus/exclusive/exclusive_monitor_description.h"
#include "debug/core/text_field.h"

namespace qfx {

namespace {

// One register of a monitor's group and its symbolic field, if any.
struct MonitorRegisterRow {
    const char* name;
    uint32_t bitsWide;
    const char* description;
    const char* fieldName;  // null: no field
    const char* fieldDescription;
    // Comma-separated names in value order, starting at 0: in "Open,Exclusive" a read of 1 shows
    // as Exclusive.
    const char* valueNames;
};

// clang-format off
constexpr MonitorRegisterRow kMonitorRegisters[] = {
    {"GLOBAL_MONITOR_MASTER_ID", 64, "Global monitor master id", nullptr, nullptr, nullptr},
    {"GLOBAL_MONITOR_STATE", 1, "Global monitor state", "STATE", "Global monitor state", "Open,Exclusive"},
    {"GLOBAL_MONITOR_ADDRESS", 64, "Global monitor address", nullptr, nullptr, nullptr},
    {"GLOBAL_MONITOR_SECURE_STATE", 1, "Global monitor Secure state",
     "NS", "Global monitor secure state", "Secure,Non Secure"},
    {"GLOBAL_MONITOR_EXTENT", 11, "Global monitor extent in bytes", nullptr, nullptr, nullptr},
};
// clang-format on
static_assert(std::size(kMonitorRegisters) == QFXBusExclusiveMonitorQEDI::kRegistersPerMonitor);

// A row's texts in the form the interface takes them, made once for the
// type: every monitor of every instance adds the same registers.
struct MonitorRegisterTexts {
    std::string name;
    std::string description;
    std::string fieldName;  // empty: no field
    std::string fieldDescription;
    std::string valueNames;
};

// Never destroyed, as a monitor with static storage may be made while the
// process ends.
const MonitorRegisterTexts& textsOf(uint32_t slot) {
    using Texts = std::array<MonitorRegisterTexts, std::size(kMonitorRegisters)>;
    // The lambda runs on the first call only, and later calls reuse the array it made. Holding a
    // reference to a heap object means that no destructor is registered for it.
    static const Texts& texts = *[] {
        auto* made = new Texts;
        for (std::size_t i = 0; i < made->size(); ++i) {
            const MonitorRegisterRow& row = kMonitorRegisters[i];
            MonitorRegisterTexts& texts = (*made)[i];
            texts.name = row.name;
            texts.description = row.description;
            // The three field texts are null together in such a row, and a std::string must not be
            // built from null. They stay empty, which the constructor takes as "no field".
            if (row.fieldName == nullptr) continue;
            texts.fieldName = row.fieldName;
            texts.fieldDescription = row.fieldDescription;
            texts.valueNames = row.valueNames;
        }
        return made;
    }();
    return texts[slot];
}

// Registers and fields of one monitor.
constexpr std::size_t entriesPerMonitor() {
    // Counts one for a register and one more for its field: five registers and two fields give 7.
    std::size_t entries = 0;
    for (const MonitorRegisterRow& row : kMonitorRegisters) entries += row.fieldName != nullptr ? 2 : 1;
    return entries;
}

// Must list the slots in the row order of kMonitorRegisters, because a slot is used both as row
// index and as case label in registerValue. The static_assert above checks the number of rows, not
// their order.
enum RegisterSlot : uint32_t { kMasterId, kState, kAddress, kSecureState, kExtent };

// The access settings of every register: read-only, so a debugger's write
// is refused and changes nothing.
constexpr uint32_t kAccessMode = 1;
constexpr uint8_t kTableFlag = 0;
constexpr uint32_t kDisplay = 0;
constexpr int32_t kDwarfIndex = -1;

}  // namespace

// The extent is the granule size in bytes, so a log2 size of 6 gives 64. From 64 on it is 0, as
// shifting a 64-bit value that far is undefined.
QFXBusExclusiveMonitorQEDI::QFXBusExclusiveMonitorQEDI(const std::string& instanceName,
                                                       loom::SimulationContext* context,
                                                       uint32_t numberOfMonitors, uint32_t log2GranuleSize)
    : QEDIInterface(instanceName, context),
      extent_(log2GranuleSize >= 64 ? 0 : uint64_t{1} << log2GranuleSize) {
    // The type's name and version text as its factory publishes them.
    copyToField1024(targetFeatures.featureName, exclusive_monitor::kDescription.name);
    copyToField1024(targetFeatures.featureVersion, exclusive_monitor::kDescription.version);
    const auto read =
        glr::QEDIRegisterReadAccess::bind<&QFXBusExclusiveMonitorQEDI::readMonitorRegister>(this);
    // Registers and fields are counted together: two monitors ask for 14.
    reserveRegisters(numberOfMonitors * entriesPerMonitor());
    for (uint32_t i = 0; i < numberOfMonitors; ++i) {
        // The empty write accessor goes with the read-only access mode; all groups share one read
        // accessor, which finds its monitor from the register number.
        setRegisterAccessors("GLOBAL_MONITOR_" + std::to_string(i), read, {}, 0);
        for (uint32_t slot = 0; slot < kRegistersPerMonitor; ++slot) {
            const MonitorRegisterTexts& texts = textsOf(slot);
            // The numbering has to stay the inverse of the split in readMonitorRegister: the
            // address (slot 2) of monitor 2 gets 5 * 2 + 2 = 12.
            addRegister(texts.name, kRegistersPerMonitor * i + slot, kMonitorRegisters[slot].bitsWide,
                        texts.description, kAccessMode, kTableFlag, kDisplay, kDwarfIndex);
            if (!texts.fieldName.empty())
                addRegisterField(texts.fieldName, 0, 1, texts.fieldDescription, texts.valueNames, kTableFlag);
        }
    }
}

QFXBusExclusiveMonitorQEDI::~QFXBusExclusiveMonitorQEDI() = default;

void QFXBusExclusiveMonitorQEDI::registerCheckpointInterface(quorix::CAInterface* checkpoint) {
    interfaces.registerInterface("CheckpointInterface0", 0, checkpoint);
}

uint64_t QFXBusExclusiveMonitorQEDI::registerValue(uint32_t monitor, uint32_t slot) const {
    // Answered before the view is checked, since the extent comes from the constructor; it
    // therefore reads correctly even while the other registers still give 0.
    if (slot == kExtent) return extent_;
    if (view_ == nullptr) return 0;
    switch (slot) {
        case kMasterId:
            return view_->getMasterId(monitor);
        case kState:
            return view_->isExclusive(monitor) ? 1 : 0;
        case kAddress:
            return view_->getAddress(monitor);
        case kSecureState:
            return view_->isNonSecure(monitor) ? 1 : 0;
        default:
            return 0;
    }
}

// Number 12 splits into monitor 12 / 5 = 2 and slot 12 % 5 = 2, its address. The side-effect flag
// is ignored, as reading only queries the view.
AccessFuncResult QFXBusExclusiveMonitorQEDI::readMonitorRegister(uint32_t number, uint8_t* out, bool) {
    const uint64_t value = registerValue(number / kRegistersPerMonitor, number % kRegistersPerMonitor);
    // Eight bytes are written whatever the register's declared width, so `out` needs room for them
    // even for a one-bit register.
    std::memcpy(out, &value, sizeof value);
    return 0;
}

}  // namespace qfx
