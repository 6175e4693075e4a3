/*
 * Gives the slave its debugger identity and describes its trace sources field by field.
 * Construction sets just the target's name and version; the sources reach the trace registry when
 * registerSources runs, which calls each source's describeFields first. The index given to
 * describeField is the position of an argument in the source's signature in the header, so the
 * signature, the indexes here and the code that emits the event have to change together.
 */
#include "bus/slave/bus_slave_qedi.h"

#include "debug/core/release_version.h"
#include "debug/core/text_field.h"
#include "framework/trace/component_trace.h"

namespace qfx {

using QEDI = BusSlave::BusSlave_QEDI;

QEDI::BusSlave_QEDI(const std::string& instanceName, loom::ComponentBase* systemComponent)
    : QEDIBase(instanceName, systemComponent) {
    copyToField1024(targetFeatures.featureName, "QFXBusSlave");
    copyToField1024(targetFeatures.featureVersion, loom::kReleaseVersionText);
}

void QEDI::registerSources() {
    // The parameter is a reference because the registry is handed the member's own address; a
    // by-value parameter would give it a pointer to a copy that dies when the lambda returns. It
    // is generic because each source has a type of its own.
    auto add = [this](auto& source) {
        source.describeFields();
        componentTrace().addEventSource(&source);
    };
    add(uninitializedRead);
    add(unmonitoredExclusive);
    add(atomicAccess);
    add(dmi);
}

void QEDI::warning_uninitialized_data_read_t::describeFields() {
    describeSource("ArchMsg.Warning.uninitialized_data_read",
                   "Unwritten data read warning for ACCESSMODE_TRACKED_MEMORY.\n"
                   "DISPLAY At %{PADDR:x}, %{WIDTH:d}bit read contains uninitialized bytes in position "
                   "%{MASK:x}");
    describeField<0>("PADDR", TraceFieldDescription("Physical address"));
    // Travels as an unsigned char, which still holds the 128 of a 16-byte access.
    describeField<1>("WIDTH", TraceFieldDescription("Bit width of access"));
    describeField<2>("MASK", TraceFieldDescription("Set bits indicate uninitialized data in bits [63:0]"));
    describeField<3>("MASK2", TraceFieldDescription("Set bits indicate uninitialized data in bits [127:64]"));
}

void QEDI::warning_unmonitored_exclusive_access_t::describeFields() {
    describeSource("ArchMsg.Warning.unmonitored_exclusive_access",
                   "Exclusive access to address not covered by an exclusive monitor.\n"
                   "DISPLAY Exclusive %{NS:(|non-}secure %{DIRECTION:(write to|read from)} physical address "
                   "%{PADDR:x} not covered by an exclusive monitor");
    describeField<0>("PADDR", TraceFieldDescription("Physical address"));
    describeField<1>("NS", TraceFieldDescription("Transaction is Non-Secure"));
    // The alternatives in the display text stand in the order of these values: 0 for write, 1 for
    // read.
    describeField<2>("DIRECTION", TraceFieldDescription("Access direction (read/write)")
                                      .addEnumValue(WRITE, "write")
                                      .addEnumValue(READ, "read"));
}

void QEDI::atomic_slave_access_t::describeFields() {
    describeSource("ATOMIC_SLAVE_ACCESS", "Information on the atomic operation at slave side.");
    describeField<0>("MASTER", TraceFieldDescription("ID of master which initiated the transaction"));
    describeField<1>("PADDR", TraceFieldDescription("Physical address"));
    describeField<2>("NS", TraceFieldDescription("Transaction is Non-Secure"));
    describeField<3>("OPERATION", TraceFieldDescription("Type of atomic operation"));
    describeField<4>("ACCESS_RESULT", TraceFieldDescription("Result of atomic access")
                                          .addEnumValue(SUCCESS, "SUCCESS")
                                          .addEnumValue(READ_FAIL, "READ_FAIL")
                                          .addEnumValue(WRITE_FAIL, "WRITE_FAIL"));
    // This field and the three after it share the type Bytes, so the types cannot reveal two
    // swapped indexes; the values would just appear under the wrong names.
    describeField<5>("OPERAND_VALUE", TraceFieldDescription("Incoming operand value provided by core"));
    describeField<6>("COMPARE_VALUE", TraceFieldDescription("Value to be compared with memory by CAS"));
    describeField<7>("LOAD_VALUE",
                     TraceFieldDescription("Value to be loaded from memory as a result of atomic operation"));
    describeField<8>("STORE_VALUE",
                     TraceFieldDescription("Value to be stored to memory as a result of atomic operation"));
}

void QEDI::bus_slave_dmi_t::describeFields() {
    describeSource("DMI_BUS_SLAVE", "Information on DMI memory operations at slave side.");
    // MemoryPage emits CLEAR and SET_STORAGE through its own constants 4 and 5, so renumbering the
    // enum means changing those too.
    describeField<0>("DMI_OPERATION",
                     TraceFieldDescription("DMI Operation")
                         .addEnumValue(CHANNEL_READ_ACCESS_READ, "CHANNEL_READ_ACCESS_READ")
                         .addEnumValue(CHANNEL_READ_ACCESS_WRITE, "CHANNEL_READ_ACCESS_WRITE")
                         .addEnumValue(CHANNEL_WRITE_ACCESS_READ, "CHANNEL_WRITE_ACCESS_READ")
                         .addEnumValue(CHANNEL_WRITE_ACCESS_WRITE, "CHANNEL_WRITE_ACCESS_WRITE")
                         .addEnumValue(CLEAR, "CLEAR")
                         .addEnumValue(SET_STORAGE, "SET_STORAGE"));
    describeField<1>("ADDRESS", TraceFieldDescription("Adress of DMI operation"));
    describeField<2>("SIZE", TraceFieldDescription("Size of DMI operation"));
    // A host address carried as an integer. MemoryPage passes 0 with CLEAR; with SET_STORAGE it
    // passes region start plus map offset, so for withdrawn storage, whose offset is 0, the value
    // equals ADDRESS.
    describeField<3>("STORAGE", TraceFieldDescription("Storage pointer"));
}

}  // namespace qfx
