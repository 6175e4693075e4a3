// The testbed's memory add-on: the 4 MiB RAM seen as two spaces, "ram" from
// address 0 and "alias" from 0x20000000, translations between them and a
// sideband answer naming the RAM.
#include <string>
#include <vector>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

// Serves one byte array to debuggers as two address ranges, so a byte written through one space
// reads back through the other. describeMemory binds the delegates and adds the spaces in table
// order. Reads and writes share ramOffset, which turns a space address into an array offset or
// refuses it. Translation uses the space ids as indices into kRamSpaces, so the table order and
// the ids must stay in step.
constexpr uint64_t kAliasBase = 0x20000000;

// One space over the whole RAM from base.
struct RamSpace {
    const char* name;
    const char* description;
    uint64_t base;
};

constexpr RamSpace kRamSpaces[] = {
    {"ram", "The testbed's RAM", 0},
    {"alias", "The same RAM at 0x20000000", kAliasBase},
};

// The RAM offset of n bytes at address of the space; false when they do not
// all lie in the RAM.
bool ramOffset(const MemorySpaceInfo& space, uint64_t address, uint64_t n, uint64_t& offset) {
    // An address below minAddr wraps to a huge offset and fails the range test. Testing n first
    // keeps kRamBytes - n from wrapping: with 0x400000 bytes of RAM, n = 8 allows offsets up to
    // 0x3FFFF8.
    offset = address - space.minAddr;
    return n <= TestbedState::kRamBytes && offset <= TestbedState::kRamBytes - n;
}

OpalErrorCode readRam(void* state, const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                      uint64_t count, const MemoryAttributes&, MemoryReadResult& result) {
    const std::vector<uint8_t>& ram = static_cast<TestbedState*>(state)->ram;
    const uint64_t n = byteWidth * count;
    uint64_t offset = 0;
    if (!ramOffset(space, address, n, offset)) return E_address_out_of_range;
    // Rounds up to whole 64-bit words, so n = 12 gives 2. They start at zero because the loop only
    // ORs bytes in.
    result.data.assign(n / 8 + (n % 8 != 0), 0);
    // Values are packed back to back, not one per word: byte 9 lands in bits 8 to 15 of word 1.
    for (uint64_t k = 0; k < n; ++k) result.data[k / 8] |= uint64_t{ram[offset + k]} << (8 * (k % 8));
    return E_ok;
}

OpalErrorCode writeRam(void* state, const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                       uint64_t count, const MemoryAttributes&, const uint64_t* data, MemoryWriteResult&) {
    std::vector<uint8_t>& ram = static_cast<TestbedState*>(state)->ram;
    const uint64_t n = byteWidth * count;
    uint64_t offset = 0;
    if (!ramOffset(space, address, n, offset)) return E_address_out_of_range;
    // Unpacks the layout readRam produces, lowest byte first, so data must hold n bytes rounded up
    // to whole words.
    for (uint64_t k = 0; k < n; ++k) ram[offset + k] = static_cast<uint8_t>(data[k / 8] >> (8 * (k % 8)));
    return E_ok;
}

OpalErrorCode translateRam(void*, uint64_t inSpaceId, uint64_t address, uint64_t outSpaceId,
                           std::vector<uint64_t>& addresses) {
    // Address 0x100 of "ram" becomes 0x20000100 in "alias", and the reverse call takes it back.
    addresses.push_back(address - kRamSpaces[inSpaceId].base + kRamSpaces[outSpaceId].base);
    return E_ok;
}

OpalErrorCode ramSideband(void*, const MemorySpaceInfo&, uint64_t, const MemoryAttributes&,
                          const std::vector<std::string>&, MemoryAttributes& result) {
    result["region"] = OpalValue::fromString("ram");
    return E_ok;
}

}  // namespace

void TestbedComponent::describeMemory() {
    OpalInstanceMemory& memory = *getBuilder(*instance_).getInstanceMemory();
    // readRam and writeRam cast this pointer back to TestbedState, so it must be &state_. The
    // other two delegates ignore theirs and get null.
    memory.setReadDelegate(&state_, &readRam);
    memory.setWriteDelegate(&state_, &writeRam);
    memory.setTranslateDelegate(nullptr, &translateRam);
    memory.setSidebandDelegate(nullptr, &ramSideband);
    for (const RamSpace& ram : kRamSpaces) {
        MemorySpaceInfo& space = memory.addMemorySpace(ram.name).info;
        space.description = ram.description;
        space.minAddr = ram.base;
        // The last address is inclusive: 0x3FFFFF for "ram" and 0x203FFFFF for "alias".
        space.maxAddr = ram.base + TestbedState::kRamBytes - 1;
        space.endianness = "little";
        space.supportedByteWidths = 0xF;
        FunctionArgInfo& privileged = space.attrib["privileged"];
        privileged.type = "Boolean";
        privileged.description = "A privileged access.";
        space.attribDefaults["privileged"] = OpalValue::fromBool(false);
    }
    // Ids 0 and 1 are the positions of "ram" and "alias" in kRamSpaces.
    memory.addAddressTranslation(0, 1, "ram to alias");
    memory.addAddressTranslation(1, 0, "alias to ram");
}

}  // namespace opal_testbed
