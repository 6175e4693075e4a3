// The register kit: the three register classes' read, write and reset rules,
// and the register map's access rules with their reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "peripherals/power/register_kit.h"

namespace register_kit_test {
namespace {

using KitsNS::RegisterMap;
using KitsNS::RegisterMasked;

// Every report as one line of text, in order.
class ReportLog : public KitsNS::RegisterReports {
public:
    // The step table compares these lines as whole strings, so any change to their wording or
    // spacing has to be made there too.
    void reportRead(uint64_t offset, uint32_t value, const std::string& name) override {
        add("read " + hex(offset) + " " + hex(value) + " " + name);
    }
    void reportWrite(uint64_t offset, uint32_t oldValue, uint32_t newValue,
                     const std::string& name) override {
        // Logs the stored value before and after the write, which makes masking visible in the
        // text.
        add("write " + hex(offset) + " " + hex(oldValue) + "->" + hex(newValue) + " " + name);
    }
    void reportWriteToReadOnly(uint64_t offset) override { add("read-only " + hex(offset)); }
    void reportReadOfWriteOnly(uint64_t offset) override { add("write-only " + hex(offset)); }
    void reportUnimplemented(bool read, uint64_t offset) override {
        add(std::string("unimplemented ") + (read ? "read " : "write ") + hex(offset));
    }

    std::vector<std::string> lines;

private:
    static std::string hex(uint64_t v) {
        // The longest text is 0x, sixteen digits and the terminating zero, 19 characters in all,
        // so 24 is enough for any 64-bit value.
        char text[24];
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
        return text;
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// A word whose fields cover bits 7:0 and 16, with bit 4 and bit 31 always one.
using Layout = KitsNS::FieldWord<0x000100FF, 0x80000010>;

// A callback register that counts the writes its owner heard of.
struct Owner {
    int writes = 0;
};
class CountingRegister : public KitsNS::RegisterFieldWithCallback<Owner, Layout> {
public:
    using RegisterFieldWithCallback::RegisterFieldWithCallback;
    // The base class stores the value first, so an owner that reacts here already sees the new
    // content. The owner is used without a check and must be set before the first write.
    void write(uint32_t value) override {
        RegisterFieldWithCallback::write(value);
        ++owner->writes;
    }
};

// One register of each kind behind one map and one log. The map works on these members themselves,
// not on copies, so a test can change a register directly and see the map act on it.
struct KitBlock {
    KitBlock() {
        // The layout shapes the reset value as it does a write: 0xFFFFFFFF cut to the fields
        // 0x000100FF, with the constant ones 0x80000010 added, gives 0x800100FF.
        field.configure(0xFFFFFFFF, KitsNS::ReadWrite);
        // Even a reset value of 0 leaves the bits that are always one, so this register starts at
        // 0x80000010.
        callback.configure(0, KitsNS::ReadWrite);
        callback.setOwner(&owner);
        map.add(0x00, readWrite);
        map.add(0x04, readOnly);
        map.add(0x08, writeOnly);
        map.add(0x0C, frozen);
        map.add(0x10, field);
        map.add(0x14, callback);
    }

    // The arguments begin with the reset value and the mask of writable bits. A write of all ones
    // here ends as 0xFF0F.
    RegisterMasked readWrite{0x0000AB00, 0x0000FF0F, KitsNS::ReadWrite, "RW", ""};
    // The mask would let every bit through, so only the access code can be what stops a write.
    RegisterMasked readOnly{0x12, 0xFFFFFFFF, KitsNS::ReadOnly, "RO", ""};
    RegisterMasked writeOnly{0x34, 0xFF, KitsNS::WriteOnly, "WO", ""};
    // The opposite case: the access code permits the write and it is reported, but the empty mask
    // keeps 0x77 in place.
    RegisterMasked frozen{0x77, 0, KitsNS::ReadWrite, "FROZEN", ""};
    KitsNS::RegisterField<Layout> field{"FIELD", ""};
    Owner owner;
    CountingRegister callback{"CALLBACK", ""};
    RegisterMap map;
    ReportLog log;
};

struct KitStep {
    const char* what;
    bool write;
    uint64_t offset;
    uint32_t value;  // written, or expected from a read
    // The one report the step must produce.
    const char* report;
};

constexpr bool kRead = false;
constexpr bool kWrite = true;

// clang-format off
const KitStep kSteps[] = {
    {"offset between registers reads 0",       kRead,  0x02, 0,          "unimplemented read 0x2"},
    {"offset between registers writes nothing", kWrite, 0x02, 0x1,        "unimplemented write 0x2"},
    {"masked write keeps bits outside the mask", kWrite, 0x00, 0xFFFFFFFF, "write 0x0 0xab00->0xff0f RW"},
    {"masked read",                             kRead,  0x00, 0xFF0F,     "read 0x0 0xff0f RW"},
    {"read-only with a permissive mask",        kWrite, 0x04, 0xFFFFFFFF, "read-only 0x4"},
    {"read-only unchanged",                     kRead,  0x04, 0x12,       "read 0x4 0x12 RO"},
    {"write-only read answers 0",               kRead,  0x08, 0,          "write-only 0x8"},
    {"write-only write",                        kWrite, 0x08, 0xFFFF,     "write 0x8 0x34->0xff WO"},
    {"mask 0 still reports the write",          kWrite, 0x0C, 0xFFFFFFFF, "write 0xc 0x77->0x77 FROZEN"},
    {"field reset value shaped",                kRead,  0x10, 0x800100FF, "read 0x10 0x800100ff FIELD"},
    {"field write drops bits outside its fields", kWrite, 0x10, 0x00000F00, "write 0x10 0x800100ff->0x80000010 FIELD"},
    {"callback write stores, then acts",        kWrite, 0x14, 0x12345,    "write 0x14 0x80000010->0x80010055 CALLBACK"},
};
// clang-format on

TEST(RegisterKit, AccessRulesAndReportsFollowTheAccessCodes) {
    // The steps share one block and build on each other: the masked read expects the 0xFF0F that
    // the step before it wrote. Their order matters.
    KitBlock block;
    for (const KitStep& step : kSteps) {
        SCOPED_TRACE(step.what);
        block.log.lines.clear();
        if (step.write) {
            block.map.writeRegister(step.offset, step.value, block.log);
        } else {
            EXPECT_EQ(block.map.readRegister(step.offset, block.log), step.value);
        }
        // Comparing the whole log, not just its last line, also catches a step that reports twice
        // or not at all.
        EXPECT_EQ(block.log.lines, std::vector<std::string>{step.report});
    }
    // Only the last step writes the callback register. There 0x12345 is cut to 0x00010045, and the
    // constant ones make it 0x80010055.
    EXPECT_EQ(block.owner.writes, 1);

    block.log.lines.clear();
    // A peek gives the value left by the steps above, and answers 0 for a write-only register or a
    // gap, as a read would.
    EXPECT_EQ(block.map.peekRegister(0x00), 0xFF0Fu);
    EXPECT_EQ(block.map.peekRegister(0x08), 0u);
    EXPECT_EQ(block.map.peekRegister(0x02), 0u);
    EXPECT_TRUE(block.log.lines.empty()) << "a peek reports nothing";
}

TEST(RegisterKit, ResetRestoresEveryRegisterInAscendingOrder) {
    KitBlock block;
    // Set directly in the member, since a write would apply the mask. The reset then has to
    // restore the whole word, not only the writable bits.
    block.readWrite.value = 0xFFFFFFFF;  // bits outside the mask too
    block.writeOnly.write(0);
    block.field.write(0);
    block.map.resetAll();
    EXPECT_EQ(block.readWrite.read(), 0x0000AB00u);
    EXPECT_EQ(block.writeOnly.read(), 0x34u);
    EXPECT_EQ(block.field.read(), 0x800100FFu);

    // The order: each reset sees the registers at lower offsets reset already.
    std::vector<uint64_t> order;
    // Records its offset in place of resetting, so the shared vector shows the order in which the
    // map visits its registers.
    struct Recorder : KitsNS::RegisterMasked {
        Recorder(std::vector<uint64_t>& order, uint64_t offset)
            : RegisterMasked(0, 0, KitsNS::ReadWrite, "R", ""), order(order), offset(offset) {}
        void reset() override { order.push_back(offset); }
        std::vector<uint64_t>& order;
        uint64_t offset;
    };
    // Added below as 0x100, 0x4 and 0x40, so a map that followed the order of adding would fail
    // the check.
    Recorder high(order, 0x100), low(order, 0x4), middle(order, 0x40);
    RegisterMap map;
    map.add(0x100, high);
    map.add(0x4, low);
    map.add(0x40, middle);
    // An offset already taken is refused and the first register stays. Had it been replaced, the
    // list would hold 0x100 twice and no 0x40.
    EXPECT_FALSE(map.add(0x40, high));
    map.resetAll();
    EXPECT_EQ(order, (std::vector<uint64_t>{0x4, 0x40, 0x100}));
}

}  // namespace
}  // namespace register_kit_test
