// The processor core's debug-and-trace instance as a client instance on the
// export layer's in-process router sees it, the core configured in the small
// tree of core_tree.h: its memory spaces over debug bus accesses.
#include "opal/instance/opal_instance.h"
#include "rvx/opal/rvx_opal_global.h"
#include "tests/cores/core_tree.h"
#include "tests/opal/services/addon_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using opal_services_test::AddonFixture;
using opal_services_test::Answer;

// The core configured, with a client that calls its instance.
class CoreInstance : public ::testing::Test, protected core_test::CoreTree {
protected:
    CoreInstance() { configure(); }

    Answer call(const std::string& method, const std::string& params = "{}") {
        return opal_services_test::callInstance(client, core.debugInstance()->getInstId(), method,
                                                AddonFixture::parseParams(params));
    }

    rvx_opal_test::TestInstance client{rvx::rvx_get_opal_router(), "test.core_client"};
};

TEST_F(CoreInstance, ListsTheTwoViewsOfMemory) {
    EXPECT_EQ(call("memory_getMemorySpaces").text,
              R"([{"spaceId":0,"name":"Secure","description":"Secure view of memory","maxAddr":4294967295,)"
              R"("endianness":"little"},{"spaceId":1,"name":"Non-secure","description":"Non-secure view of )"
              R"(memory","maxAddr":4294967295,"endianness":"little"}])");
}

// Written bytes read back in each view, through privileged debug accesses of
// the core's master id split at 4 KiB pages; only "Non-secure" sets bit 11.
TEST_F(CoreInstance, SpacesWriteAndReadThroughTheCoresDebugAccesses) {
    for (const uint32_t space : {0u, 1u}) {
        memory.accesses.clear();
        const std::string at = "{spaceId:" + std::to_string(space) + ",address:0xFFC,";
        EXPECT_EQ(call("memory_write", at + "byteWidth:4,count:2,data:[0x8877665544332211]}").text, "{}");
        EXPECT_EQ(call("memory_read", at + "byteWidth:2,count:4}").text, R"({"data":[9833440827789222417]})");
        EXPECT_EQ(call("memory_read", at + "byteWidth:1,count:3}").text, R"({"data":[3351057]})");
        const uint32_t security = space == 1 ? qfx::attr::SECURITY_BIT0 : 0;
        std::vector<std::pair<uint64_t, uint32_t>> parts;
        for (const auto& access : memory.accesses) {
            parts.emplace_back(access.address, access.bytes);
            EXPECT_EQ(access.attributes.flags, qfx::attr::PRIVILEGED | qfx::attr::DEBUG | security);
            EXPECT_EQ(access.attributes.masterId, 7u);
        }
        EXPECT_EQ(parts, (std::vector<std::pair<uint64_t, uint32_t>>{
                             {0xFFC, 4}, {0x1000, 4}, {0xFFC, 4}, {0x1000, 4}, {0xFFC, 3}}))
            << "space " << space;
    }
}

TEST_F(CoreInstance, APartThatAbortsEndsTheAccess) {
    memory.failing.insert(0x2000);
    const std::pair<const char*, const char*> cases[] = {
        {"memory_read", "{spaceId:0,address:0x1FF0,byteWidth:8,count:4}"},
        {"memory_write", "{spaceId:1,address:0x1FF0,byteWidth:8,count:4,data:[1,2,3,4]}"},
    };
    for (const auto& [method, params] : cases) {
        const Answer answer = call(method, params);
        EXPECT_EQ(answer.code, opal::r0main::E_error_memory_abort) << method << ": " << answer.text;
    }
    // The write's first page went through; its second did not.
    EXPECT_EQ(memory.byteAt(0x1FF8), 2u);
    EXPECT_EQ(memory.bytes.count(0x2000), 0u);
}

TEST_F(CoreInstance, AnAccessPastTheEndOfTheViewIsRefused) {
    memory.accesses.clear();
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0xFFFFFFFC,byteWidth:4,count:2}").text,
              "E_address_out_of_range: Failed to read memory");
    EXPECT_EQ(call("memory_write", "{spaceId:1,address:0xFFFFFFF8,byteWidth:8,count:2,data:[1,2]}").text,
              "E_address_out_of_range: Failed to write memory");
    EXPECT_EQ(call("memory_read", "{spaceId:0,address:0x100000000,byteWidth:1,count:1}").code,
              opal::r0main::E_address_out_of_range);
    EXPECT_TRUE(memory.accesses.empty());
}

}  // namespace
