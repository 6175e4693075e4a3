// The processor core's debug-and-trace instance as a client instance on the
// export layer's in-process router sees it, the core configured in the small
// tree of core_tree.h: its registers as resources, its memory spaces over
// debug bus accesses and its image loading.
#include "opal/core/opal_value.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_resource_group_info.h"
#include "opal/records/opal_resource_info.h"
#include "rvx/opal/rvx_opal_global.h"
#include "tests/cores/core_tree.h"
#include "tests/cores/elf_fixture.h"
#include "tests/opal/services/addon_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using core_test::kTable;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalValue;
using opal_services_test::AddonFixture;
using opal_services_test::Answer;
using sc_core::sc_time;
using sc_core::SC_US;

// The core configured, with a client that calls its instance.
class CoreInstance : public ::testing::Test, protected core_test::CoreTree {
protected:
    // The core is configured here but not started. A test that needs the boot's values or the
    // core's messages calls start() itself; the others use registers and memory before any
    // simulated time has run.
    CoreInstance() { configure(); }

    uint64_t instId() const { return core.debugInstance()->getInstId(); }
    // Parses the parameter text into members and hands them to callMembers, which passes the call
    // to the instance. Byte arrays, such as images, are built as values and go to callMembers
    // directly.
    Answer call(const std::string& method, const std::string& params = "{}") {
        return callMembers(method, AddonFixture::parseParams(params));
    }
    // The answer's text is the result as JSON or, when the call fails, the error's name and
    // message, as in "E_error_memory_abort: Failed to read memory"; its code is the error alone.
    Answer callMembers(const std::string& method, const std::map<std::string, OpalValue>& members) {
        return opal_services_test::callInstance(client, instId(), method, members);
    }
    // A register through the instance, by group and name or by tag.
    uint64_t read(const std::string& spec) { return client.readResourceNumeric(instId(), spec); }
    // Gives back no result, so the test of refused writes calls resource_write itself to see the
    // error.
    void write(const std::string& spec, uint64_t value) { client.writeResource(instId(), spec, value); }
    // The messages the core reported, once it started.
    std::vector<std::pair<std::string, int>> messages() const { return parent.messages; }

    // A member of the derived class, so it is built after the core tree and destroyed before it.
    rvx_opal_test::TestInstance client{rvx::rvx_get_opal_router(), "test.core_client"};
};

// --- registers ---

TEST_F(CoreInstance, ListsTheRegistersInTheirGroups) {
    // Compared as a vector, so the order in which the instance lists the groups counts as well as
    // their names.
    std::vector<std::string> groups;
    for (const auto& group : client.getResourceGroups(instId())) groups.push_back(group.name);
    EXPECT_EQ(groups, (std::vector<std::string>{"Core", "Interrupts", "Status"}));

    std::map<std::string, std::vector<std::string>> names;
    for (const auto& resource : client.getResources(instId())) {
        names[resource.groupName].push_back(resource.name);
        EXPECT_EQ(resource.bitWidth, resource.name == "IDAU_LAST_VALUE" ? 64u : 32u) << resource.name;
        // The read-only registers are the whole Status group and IRQ_LEVEL0. They must report "r";
        // the others report an empty mode.
        const bool readOnly = resource.groupName == "Status" || resource.name == "IRQ_LEVEL0";
        EXPECT_EQ(resource.rwMode, readOnly ? "r" : "") << resource.name;
        EXPECT_FALSE(resource.description.empty()) << resource.name;
    }
    // Indexing the map with a group that was not listed makes an empty entry, so a missing group
    // shows up as a failed comparison.
    EXPECT_EQ(names["Core"],
              (std::vector<std::string>{"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10",
                                        "R11", "R12", "R13", "R14", "R15", "xPSR", "PC_MEMSPACE"}));
    EXPECT_EQ(names["Interrupts"], (std::vector<std::string>{"NMI", "IRQ_LEVEL0", "IRQ_PENDING0"}));
    EXPECT_EQ(names["Status"],
              (std::vector<std::string>{"STATE", "VTOR", "DEBUG_ENABLES", "AHBS_ACCESSES",
                                        "AHBS_LAST_ADDRESS", "IDAU_INVALIDATIONS", "IDAU_LAST_VALUE"}));
}

TEST_F(CoreInstance, ReadsWhatTheBootSetAndFindsPcAndSpByTag) {
    start();
    // Simulated time has to pass before the registers hold the boot's results: the stack pointer
    // in R13 and the start address in R15.
    zrk_test::runFor(sc_time(5, SC_US));
    // The two tags must find the same registers as the names: pc reads as R15 and sp as R13.
    const std::pair<const char*, uint64_t> booted[] = {
        {"Core.R13", 0x20001000}, {"Core.R15", 0x10000400}, {"Core.R14", 0xFFFFFFFF}, {"Core.xPSR", 0},
        {"Status.STATE", 1},      {"Status.VTOR", kTable},  {"tag:pc", 0x10000400},   {"tag:sp", 0x20001000},
    };
    for (const auto& [spec, value] : booted) EXPECT_EQ(read(spec), value) << spec;
}

// Both views share the core's storage: what one writes the other reads.
TEST_F(CoreInstance, WritesAreStoredAndBothViewsAgree) {
    struct Case {
        const char* spec;
        // The number by which the core's own debug view knows the register that spec names through
        // the instance.
        uint32_t number;
        uint64_t value;
        // What the register holds after the write. It differs from value only where the register
        // does not take every bit, as for NMI, where 3 is stored as 2.
        uint64_t stored;
    };
    const Case cases[] = {
        {"Core.R0", 0, 0x12345678, 0x12345678},
        {"Core.R15", 15, 0x10000100, 0x10000100},
        {"Core.xPSR", 16, 0x01000000, 0x01000000},
        {"Core.PC_MEMSPACE", 17, 0x2000, 0x2000},
        {"Interrupts.NMI", 18, 3, 2},  // only the pending bit is written
        {"Interrupts.IRQ_PENDING0", 0x200, 0x81, 0x81},
    };
    for (const Case& c : cases) {
        write(c.spec, c.value);
        EXPECT_EQ(core.readDebugRegister(c.number), c.stored) << c.spec;
        // Flipping bit 1 makes the second write differ from the first, so a stale value cannot
        // pass. For R0, 0x12345678 becomes 0x1234567A; for NMI, the pending bit goes from 2 back
        // to 0.
        EXPECT_TRUE(core.writeDebugRegister(c.number, c.stored ^ 2)) << c.spec;
        EXPECT_EQ(read(c.spec), c.stored ^ 2) << c.spec;
    }
    // Depends on the order of the cases: the R15 case left 0x10000102, then the PC_MEMSPACE case
    // stored 0x2000 and flipped it to 0x2002.
    EXPECT_EQ(read("Core.R15"), 0x2002u);  // PC_MEMSPACE is R15
}

TEST_F(CoreInstance, ReadOnlyRegistersRefuseWritesAndKeepTheirValues) {
    for (const char* spec :
         {"Status.STATE", "Status.VTOR", "Interrupts.IRQ_LEVEL0", "Status.IDAU_LAST_VALUE"}) {
        const uint64_t before = read(spec);
        // resource_write takes numeric ids, so the name is resolved first. The same id is then
        // expected in the answer.
        const uint64_t rscId = client.resolveResourceSpec(instId(), spec);
        // The call itself succeeds and reports the refusal in its "error" list, as a pair of
        // resource id and code; 57656 is 0xE138.
        EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rscId) + "],data:[7]}").text,
                  R"({"error":[)" + std::to_string(rscId) + ",57656]}")
            << spec;
        EXPECT_EQ(read(spec), before) << spec;
    }
}

TEST_F(CoreInstance, AnAssertedLineIsPendingAndAtItsLevel) {
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45 line;
    line.connectTo(core.findPortIndexed("irq", 3));
    line.connector.setValue(loom::SignalState::Asserted);
    EXPECT_EQ(read("Interrupts.IRQ_PENDING0"), 1u << 3);
    EXPECT_EQ(read("Interrupts.IRQ_LEVEL0"), 1u << 3);
}

// --- memory ---

TEST_F(CoreInstance, ListsTheTwoViewsOfMemory) {
    // maxAddr is the last valid address, 0xFFFFFFFF, not the size. The tests below pass these ids,
    // 0 and 1, as spaceId.
    EXPECT_EQ(call("memory_getMemorySpaces").text,
              R"([{"spaceId":0,"name":"Secure","description":"Secure view of memory","maxAddr":4294967295,)"
              R"("endianness":"little"},{"spaceId":1,"name":"Non-secure","description":"Non-secure view of )"
              R"(memory","maxAddr":4294967295,"endianness":"little"}])");
}

// Written bytes read back in each view, through privileged debug accesses of
// the core's master id, each element one beat of its width; only
// "Non-secure" sets bit 11.
TEST_F(CoreInstance, SpacesWriteAndReadThroughTheCoresDebugAccesses) {
    for (const uint32_t space : {0u, 1u}) {
        // Drops the accesses of the previous round, so that the list compared below holds those of
        // one space.
        memory.accesses.clear();
        const std::string at = "{spaceId:" + std::to_string(space) + ",address:0xFFC,";
        // Elements are packed into 64-bit words, lowest first: 0x44332211 goes to 0xFFC and
        // 0x88776655 to 0x1000, on the two sides of a 4 KiB boundary.
        EXPECT_EQ(call("memory_write", at + "byteWidth:4,count:2,data:[0x8877665544332211]}").text, "{}");
        EXPECT_EQ(call("memory_read", at + "byteWidth:2,count:4}").text, R"({"data":[9833440827789222417]})");
        // Three bytes fill only the low part of the word: 3351057 is 0x332211, and the rest is 0.
        EXPECT_EQ(call("memory_read", at + "byteWidth:1,count:3}").text, R"({"data":[3351057]})");
        // Starts four bytes before the written data, so the low half is 0 and the high half is
        // 0x44332211.
        EXPECT_EQ(
            call("memory_read", "{spaceId:" + std::to_string(space) + ",address:0xFF8,byteWidth:8,count:1}")
                .text,
            R"({"data":[4914309074801131520]})");
        const uint32_t security = space == 1 ? qfx::attr::SECURITY_BIT0 : 0;
        std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> parts;
        for (const auto& access : memory.accesses) {
            parts.emplace_back(access.address, access.beats, access.beatBytes);
            EXPECT_EQ(access.attributes.flags, qfx::attr::PRIVILEGED | qfx::attr::DEBUG | security);
            EXPECT_EQ(access.attributes.masterId, 7u);
        }
        // In call order: two writes of 4 bytes, four reads of 2, three reads of 1 and one read of
        // 8, ten accesses in all. No element is merged with its neighbour, even where both lie in
        // one word.
        EXPECT_EQ(parts, (std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>{{0xFFC, 1, 4},
                                                                                {0x1000, 1, 4},
                                                                                {0xFFC, 1, 2},
                                                                                {0xFFE, 1, 2},
                                                                                {0x1000, 1, 2},
                                                                                {0x1002, 1, 2},
                                                                                {0xFFC, 1, 1},
                                                                                {0xFFD, 1, 1},
                                                                                {0xFFE, 1, 1},
                                                                                {0xFF8, 1, 8}}))
            << "space " << space;
    }
}

// Elements wider than the bus carries go as bytes.
TEST_F(CoreInstance, SixteenByteElementsGoAsBytes) {
    memory.accesses.clear();
    // One 16-byte element takes two data words, the low one first, so the bytes in memory count up
    // from 1 at 0x2000 to 16 at 0x200F.
    EXPECT_EQ(call("memory_write",
                   "{spaceId:0,address:0x2000,byteWidth:16,count:1,data:[0x0807060504030201,"
                   "0x100F0E0D0C0B0A09]}")
                  .text,
              "{}");
    // Stops the test on a wrong count, since the loop indexes the first sixteen accesses.
    ASSERT_EQ(memory.accesses.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(memory.accesses[i].address, 0x2000 + i);
        EXPECT_EQ(memory.accesses[i].beatBytes, 1u);
        EXPECT_EQ(memory.byteAt(0x2000 + i), i + 1);
    }
}

// A read ends at the element that aborts: it returns the elements before it
// (the rest 0) and names it in its "error" with E_error_memory_abort
// (0xE142); a write takes the others and names it the same way. A read whose
// first element aborts, and a write of which no element is taken, fail.
TEST_F(CoreInstance, AnElementThatAbortsEndsAReadAndIsNamedByAWrite) {
    memory.storeWord(0x1FF8, 0x11223344);
    memory.storeWord(0x1FFC, 0x55667788);
    memory.storeWord(0x2004, 0x99AABBCC);
    memory.failing.insert(0x2000);
    // The elements at 0x1FF8 and 0x1FFC share the first word, 0x5566778811223344. The second word
    // stays 0 although 0x2004 holds data, because the read ended at 0x2000. The error pair is
    // address 8192 (0x2000) and code 57666.
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0x1FF8,byteWidth:4,count:4}").text,
              R"({"data":[6153737367135073092,0],"error":[8192,57666]})");
    // With the abort in the second half of the only word, the low half keeps 0x55667788 and the
    // high half is 0.
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0x1FFC,byteWidth:4,count:2}").text,
              R"({"data":[1432778632],"error":[8192,57666]})");
    EXPECT_EQ(call("memory_read", "{spaceId:1,address:0x2000,byteWidth:4,count:2}").text,
              "E_error_memory_abort: Failed to read memory");
    // The elements lie at 0x1FF0, 0x1FF8, 0x2000 and 0x2008. Only the third is refused, and the
    // fourth is still written, as the checks of memory below show.
    EXPECT_EQ(call("memory_write", "{spaceId:1,address:0x1FF0,byteWidth:8,count:4,data:[1,2,3,4]}").text,
              R"({"error":[8192,57666]})");
    EXPECT_EQ(memory.byteAt(0x1FF8), 2u);
    EXPECT_EQ(memory.bytes.count(0x2000), 0u);
    EXPECT_EQ(memory.byteAt(0x2008), 4u);

    memory.failing.insert(0x2004);
    // Each refused element adds its own address and code pair, in address order: 0x2000, then
    // 0x2004. The elements at 0x1FFC and 0x2008 are taken, so the call still succeeds.
    EXPECT_EQ(call("memory_write", "{spaceId:0,address:0x1FFC,byteWidth:4,count:4,data:[0,0]}").text,
              R"({"error":[8192,57666,8196,57666]})");
    // Both elements are refused here, so the call fails as a whole instead of listing them.
    EXPECT_EQ(call("memory_write", "{spaceId:0,address:0x2000,byteWidth:4,count:2,data:[0]}").text,
              "E_error_memory_abort: Failed to write memory");
    EXPECT_EQ(call("memory_write", "{spaceId:0,address:0x2000,byteWidth:1,count:1,data:[0]}").code,
              opal::r0main::E_error_memory_abort);
}

TEST_F(CoreInstance, AnAccessPastTheEndOfTheViewIsRefused) {
    memory.accesses.clear();
    // The first element would fit, ending at 0xFFFFFFFF, but the second would start at 2^32. The
    // whole request is refused, not cut short.
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0xFFFFFFFC,byteWidth:4,count:2}").text,
              "E_address_out_of_range: Failed to read memory");
    EXPECT_EQ(call("memory_write", "{spaceId:1,address:0xFFFFFFF8,byteWidth:8,count:2,data:[1,2]}").text,
              "E_address_out_of_range: Failed to write memory");
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0x100000000,byteWidth:1,count:1}").code,
              opal::r0main::E_address_out_of_range);
    // The range is checked before the first access, so not even the elements that would fit reach
    // the bus.
    EXPECT_TRUE(memory.accesses.empty());
}

// --- images ---

using core_test::elfImage;
using core_test::Segment;

TEST_F(CoreInstance, LoadsAnElfFromAFileAndFromDataThroughTheSecureView) {
    // Four bytes in the file for eight in memory: the read below finds 0x04030201 (67305985) in
    // the low half and zeros in the rest.
    const std::string path = core_test::writeFile(elfImage({}, {{0, 0x10000000, {1, 2, 3, 4}, 8}}));
    EXPECT_EQ(call("image_loadFile", "{path:'" + path + "'}").text, "null");
    ::unlink(path.c_str());
    const auto data = OpalValue::fromByteArray(elfImage({}, {{0, 0x10001000, {5, 6}, 2}}));
    EXPECT_EQ(callMembers("image_loadData", {{"data", data}}).text, "null");

    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0x10000000,byteWidth:1,count:8}").text,
              R"({"data":[67305985]})");
    // Reads through the other space what the load wrote through the Secure one: bytes 5 and 6 give
    // 0x0605, which is 1541.
    EXPECT_EQ(call("memory_read", "{spaceId:1,address:0x10001000,byteWidth:2,count:1}").text,
              R"({"data":[1541]})");
    // Reads are skipped because the Non-secure read above carries the bit; only the loads' writes
    // must go without it.
    for (const auto& access : memory.accesses)
        if (!access.read) {
            EXPECT_EQ(access.attributes.flags & qfx::attr::SECURITY_BIT0, 0u);
        }
}

// A raw load writes the bytes unchanged through the space it names.
TEST_F(CoreInstance, ARawLoadGoesThroughTheNamedSpace) {
    memory.accesses.clear();
    const std::map<std::string, OpalValue> raw = {{"data", OpalValue::fromByteArray({9, 8, 7})},
                                                  {"rawAddr", OpalValue::fromU64(0x10002000)},
                                                  {"rawSpaceId", OpalValue::fromU64(1)}};
    EXPECT_EQ(callMembers("image_loadData", raw).text, "null");
    EXPECT_EQ(memory.byteAt(0x10002002), 7u);
    // Three bytes make three accesses of one byte each, with no header or padding added.
    ASSERT_EQ(memory.accesses.size(), 3u);
    for (const auto& access : memory.accesses) {
        EXPECT_EQ(access.beatBytes, 1u);
        EXPECT_NE(access.attributes.flags & qfx::attr::SECURITY_BIT0, 0u);
    }
    // One byte refused: the load fails with the code of its element.
    memory.failing.insert(0x10002001);
    // Only the middle byte is refused, yet the load fails. A memory_write in the same position
    // would succeed and list the element.
    EXPECT_EQ(callMembers("image_loadData", raw).text,
              "E_error_memory_abort: Failed to write all the data in memory");
}

TEST_F(CoreInstance, EachImageFailureAnswersItsCodeAndTheLoaderReportsIt) {
    // The messages counted below are recorded only once the core has started.
    start();
    // Serves the last case, whose segment is otherwise valid: its single byte goes to this
    // address.
    memory.failing.insert(0x10002000);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;  // empty: no file at all
        OpalErrorCode code;
    };
    // Two of the limits in numbers: two file bytes do not fit a memory size of 1, and 0xFFFFFFF0 +
    // 0x20 is 0x100000010, beyond 2^32.
    const Case cases[] = {
        {"missing file", {}, opal::r0main::E_error_opening_file},
        {"not ELF", {'E', 'L', 'F', '\n'}, opal::r0main::E_unknown_image_format},
        {"64-bit", elfImage({ELFCLASS64}, {{0, 0x10000000, {1}, 1}}), opal::r0main::E_unknown_image_format},
        {"segment outside the file", elfImage({}, {{0x7000, 0x10000000, {}, 16, 16}}),
         opal::r0main::E_image_format_error},
        {"file size above memory size", elfImage({}, {{0, 0x10000000, {1, 2}, 1}}),
         opal::r0main::E_image_format_error},
        {"end past 2^32", elfImage({}, {{0, 0xFFFFFFF0, {1}, 0x20}}), opal::r0main::E_image_format_error},
        {"failed write", elfImage({}, {{0, 0x10002000, {1}, 1}}), opal::r0main::E_error_memory_abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.image.empty() ? "/nonexistent/image.elf" : core_test::writeFile(c.image);
        // Also drops the message of the previous round's load from data, so the count of one
        // belongs to the file load alone.
        parent.messages.clear();
        EXPECT_EQ(call("image_loadFile", "{path:'" + path + "'}").code, c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].second, -1);
        // A missing file has no bytes to pass as data, and nothing was written that needs
        // removing.
        if (c.image.empty()) continue;
        ::unlink(path.c_str());
        // The same bytes given as data must fail with the same code as the file did.
        EXPECT_EQ(callMembers("image_loadData", {{"data", OpalValue::fromByteArray(c.image)}}).code, c.code);
    }
}

}  // namespace
