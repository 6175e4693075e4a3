/*
 * Gives each of the unit's trace sources its name, its display format and the descriptions of its
 * fields. A placeholder such as %{VALUE} in a format refers to the field of that name, so the two
 * spellings must agree. The index given to describeField follows the order of the source's
 * argument types in the header.
 */
#include "peripherals/power/ppu_trace_sources.h"

namespace PPUBaseNS {

namespace {

constexpr const char* kAddressText = "Address of the accessed register.";

}  // namespace

void TraceRegRead::describeFields() {
    describeSource("PPU_RegRead",
                   "DISPLAY PPU Register Offset: %{REG_OFFSET} Value: %{VALUE} RegName: %{REG_NAME}.");
    describeField<0>("REG_OFFSET", TraceFieldDescription("The address of the register read."));
    describeField<1>("VALUE", TraceFieldDescription("Read Value from the register."));
    describeField<2>("REG_NAME", TraceFieldDescription("The name of the register read."));
}

void TraceRegWrite::describeFields() {
    // The old value is field 1 and the new one field 2. Both are unsigned int, so swapping them
    // would still compile and reverse the reported change.
    describeSource("PPU_RegWrite",
                   "DISPLAY PPU Register Offset: %{REG_OFFSET} Updated: From value %{VALUE} To value "
                   "%{UPDATED_VALUE} RegName: %{REG_NAME}.");
    describeField<0>("REG_OFFSET", TraceFieldDescription("The address of the register updated."));
    describeField<1>("VALUE", TraceFieldDescription("Old Value in the register."));
    describeField<2>("UPDATED_VALUE", TraceFieldDescription("New Value in the register."));
    describeField<3>("REG_NAME", TraceFieldDescription("The name of the register updated."));
}

void TraceWriteToReadOnlyRegister::describeFields() {
    describeSource("PPU_WriteToReadOnlyRegister",
                   "DISPLAY PPU Register Write to address: %{ADDR} FAILED as the register is read-only.");
    describeField<0>("ADDR", TraceFieldDescription(kAddressText));
}

void TraceReadToWriteOnlyRegister::describeFields() {
    describeSource("PPU_ReadToWriteOnlyRegister",
                   "DISPLAY PPU Register Read to address: %{ADDR} FAILED as the register is write-only.");
    describeField<0>("ADDR", TraceFieldDescription(kAddressText));
}

void TraceAccessToUnimplementedRegister::describeFields() {
    // The first field is a bool that selects the word shown: false gives WRITE, true gives READ.
    describeSource("PPU_AccessToUnimplementedRegister",
                   "DISPLAY PPU Register %{READ:(WRITE|READ)} to address: %{ADDR} FAILED as the register is "
                   "unimplemented.");
    describeField<0>("READ", TraceFieldDescription("Transaction type is read or write."));
    describeField<1>("ADDR", TraceFieldDescription(kAddressText));
}

}  // namespace PPUBaseNS
