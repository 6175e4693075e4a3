// Resources and memory spaces of another instance by name, and their values
// read and written by spec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/client/client_test_support.h"

namespace {

using namespace opal_client_test;

// A client instance talks through a router to a target with scripted answers, and the tests check
// both what the client returns or throws and which requests reached the target. The fixture fills
// the target's resource list, groups and one hidden resource. A test then adds memory spaces, read
// results or write errors where it needs them, before the client call that uses them. Counting
// recorded requests shows what the client keeps between calls, so the order of calls within a test
// matters. Stdout is captured around resource lookups because fetching the list prints a warning
// about the unknown id 42.
constexpr uint64_t kDevice = 6;

// The rscId stays unset here, as the fixture derives it from the position in the list.
ResourceInfo resource(const std::string& name, const std::string& type, uint64_t bitWidth) {
    ResourceInfo info;
    info.name = name;
    info.cname = name;
    info.type = type;
    info.bitWidth = bitWidth;
    return info;
}

// Instance 6 with the registers CTRL (field EN) and STATUS, both tagged pc,
// and one resource of each value type, all in the group Regs (which also
// names the unknown rscId 42); STATUS is in Other too. Regs.HIDDEN is known
// only by query.
struct ResourceFixture {
    // The push order fixes the ids the tests use: CTRL 0, EN 1, STATUS 2, VALUE 3, SVAL 4, NAME 5,
    // NOTHING 6. Inserting a resource anywhere but at the end shifts the group lists, the expected
    // ids and the keys of device.values.
    ResourceFixture() {
        std::vector<ResourceInfo>& list = device.resources;
        list.push_back(resource("CTRL", "", 32));
        list.back().hasRegisterInfo = true;
        list.back().registerInfo.hasCanonicalRn = true;
        // This number is what the spec crn:16 finds.
        list.back().registerInfo.canonicalRn = 16;
        list.push_back(resource("EN", "", 1));
        // Makes EN a child of CTRL, which has id 0 because it was pushed first. The specs CTRL.EN
        // and Regs.CTRL.EN depend on this link.
        list.back().parentRscId = 0;
        list.back().tags["pc"] = OpalValue::fromBool(true);
        list.push_back(resource("STATUS", "", 32));
        list.back().hasRegisterInfo = true;
        // EN comes earlier and carries pc as true, yet tag:pc is expected to give STATUS, id 2.
        // The differing values and positions show that the lookup takes neither the first tagged
        // entry nor the one tagged true.
        list.back().tags["pc"] = OpalValue::fromBool(false);
        list.push_back(resource("VALUE", "numeric", 16));
        list.push_back(resource("SVAL", "numericSigned", 16));
        list.push_back(resource("NAME", "string", 0));
        list.push_back(resource("NOTHING", "noValue", 0));
        for (size_t i = 0; i < list.size(); ++i) list[i].rscId = i;
        device.groups = {{"Regs", {0, 1, 2, 3, 4, 5, 6, 42}}, {"Other", {2}}};
        // Kept out of the list, with an id beyond 0 to 6, so that a lookup can find it just by
        // asking the target for the group and name.
        ResourceInfo hidden = resource("HIDDEN", "", 8);
        hidden.rscId = 50;
        device.queryable["Regs.HIDDEN"] = hidden;
        device.offerResources();
    }

    // Declared before the two instances because both are constructed with a reference to it, and
    // so destroyed after them.
    rvx::OpalRouter router;
    TargetInstance device{router, kDevice, "sys.dev"};
    rvx_opal_test::TestInstance client{router, "test.client"};
};

// With an error set, rscId is not compared, since the call is expected to throw before returning
// an id.
struct LookupCase {
    const char* spec;
    uint64_t rscId;
    const char* error;  // the message, or null
};

TEST(OpalResourceLookup, SpecsResolveByKeyPatternNumberOrQuery) {
    // Numbers follow C prefixes: rscId:0x10 gives 16 and rscId:010 gives 8. Neither id exists in
    // the fixture, so a spec by number resolves without checking that the resource is there. Names
    // are case-sensitive, and S* fails because it fits both STATUS and SVAL.
    const LookupCase cases[] = {
        {"CTRL.EN", 1, nullptr},
        {"Regs.CTRL.EN", 1, nullptr},
        {"CTRL", 0, nullptr},
        {"tag:pc", 2, nullptr},
        {"Regs.tag:pc", 2, nullptr},
        {"Other.STATUS", 2, nullptr},
        {"crn:16", 0, nullptr},
        {"rscId:0x10", 16, nullptr},
        {"rscId:010", 8, nullptr},
        {"*.EN", 1, nullptr},
        {"*TRL", 0, nullptr},
        {"Regs.HIDDEN", 50, nullptr},
        {"S*", 0, "resourceSpec 'S*' matches more than one resource (Regs.STATUS and Regs.SVAL)"},
        {"ctrl", 0, "resourceSpec 'ctrl' does not match any resource"},
        {"Regs.MISSING", 0, "resourceSpec 'Regs.MISSING' does not match any resource"},
        {".EN", 0, "resourceSpec '.EN' does not match any resource"},
    };
    ResourceFixture f;
    testing::internal::CaptureStdout();
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.spec);
        try {
            EXPECT_EQ(f.client.resolveResourceSpec(kDevice, c.spec), c.rscId);
            // Reached when the lookup returned, so a case that expected an error fails here.
            EXPECT_EQ(c.error, nullptr);
        } catch (const OpalErrorExceptionString& failure) {
            EXPECT_EQ(failure.getErrorCode(), E_unknown_resource_name);
            // An unexpected exception is compared with an empty text, which reports its message
            // and avoids comparing a string with a null pointer.
            EXPECT_EQ(failure.getMessage(), c.error ? c.error : "");
        }
    }
    // The group Regs names id 42, which the list lacks. That produces a warning and does not stop
    // the lookups above.
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find(
            "resource_getListOfResourceGroups() returned resourceId 42 which was not returned by "
            "resource_getList() (group Regs) (reading this resource will fail with E_unknown_resource_id)\n"),
        std::string::npos);
    // Sixteen lookups, four of them failing, share a single fetch of the list.
    EXPECT_EQ(f.device.callsOf("resource_getList").size(), 1u);
    EXPECT_EQ(f.client.getResourceInfoBySpec(kDevice, "CTRL.EN").getFullName(), "Regs.CTRL.EN");
    // Id 50 is not in the list. It is known here because the Regs.HIDDEN case queried it earlier,
    // and the group comes from that lookup, since the fixture sets none.
    EXPECT_EQ(f.client.getResourceInfo(kDevice, 50).groupName, "Regs");
}

TEST(OpalResourceLookup, QueriesAskOnlyForGroupQualifiedSpecsThatNothingMatched) {
    ResourceFixture f;
    testing::internal::CaptureStdout();
    // The second round separates kept answers from repeated ones: a resource found by query is
    // remembered, while a failed query is sent again. MISSING has no group and "Regs." has no
    // name, so neither causes a query, which gives 2 + 1 = 3.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(f.client.resolveResourceSpec(kDevice, "Regs.HIDDEN"), 50u);
        EXPECT_THROW(f.client.resolveResourceSpec(kDevice, "Regs.MISSING"), OpalErrorExceptionString);
        EXPECT_THROW(f.client.resolveResourceSpec(kDevice, "MISSING"), OpalErrorExceptionString);
        EXPECT_THROW(f.client.resolveResourceSpec(kDevice, "Regs."), OpalErrorExceptionString);
    }
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> queries = f.device.callsOf("resource_getResourceInfo");
    ASSERT_EQ(queries.size(), 3u);  // Regs.HIDDEN once, Regs.MISSING every time
    // Regs.HIDDEN is resolved first, so its query is at index 0. The spec is split at the dot into
    // separate name and group members.
    EXPECT_NE(queries[0].find(R"("params":{"instId":6,"name":"HIDDEN","group":"Regs"})"), std::string::npos);
}

TEST(OpalResourceLookup, UnknownResourceIdAndClearedCaches) {
    ResourceFixture f;
    testing::internal::CaptureStdout();
    try {
        f.client.getResourceInfo(kDevice, 99);
        ADD_FAILURE() << "found";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_unknown_resource_id);
        EXPECT_EQ(failure.getMessage(), "unknown resource id 99");
    }
    // The failed lookup above already fetched the list and the groups once. Clearing forces one
    // more fetch of both, hence the counts of 2 below.
    f.client.clearCachedInstanceData();
    f.client.getResources(kDevice);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.device.callsOf("resource_getList").size(), 2u);
    EXPECT_EQ(f.device.callsOf("resource_getListOfResourceGroups").size(), 2u);
}

MemorySpaceInfo space(uint64_t spaceId, const std::string& name, uint64_t canonicalMsn) {
    MemorySpaceInfo info;
    info.spaceId = spaceId;
    info.name = name;
    info.canonicalMsn = canonicalMsn;
    return info;
}

TEST(OpalMemorySpaceLookup, NamesSelectTheFirstSpaceInListOrder) {
    ResourceFixture f;
    // Set before the first lookup, because the list is requested once and then reused. The second
    // space is literally named id:3 and shares its canonicalMsn with the first, so id:3 and
    // cmn:0x20 each fit two spaces and must give 3, the earlier one. The decimal cmn:48 equals
    // 0x30 and gives 5.
    f.device.spaces = {space(3, "A", 0x20), space(4, "id:3", 0x20), space(5, "C", 0x30)};
    struct NameCase {
        const char* name;
        uint64_t spaceId;
    };
    const NameCase cases[] = {{"A", 3}, {"id:3", 3}, {"id:4", 4}, {"cmn:0x20", 3}, {"cmn:48", 5}, {"C", 5}};
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.client.getMemorySpaceIdByName(kDevice, c.name), c.spaceId);
    }
    EXPECT_EQ(f.client.getMemorySpaceIdByCanonicalMsn(kDevice, 0x30), 5u);
    try {
        f.client.getMemorySpaceByCanonicalMsn(kDevice, 31);
        ADD_FAILURE() << "found";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_unknown_memory_space_id);
        // The number is reported in hexadecimal: 31 becomes 0x1f.
        EXPECT_EQ(failure.getMessage(), "unknown memory space with canonicalMsn 0x1f");
    }
    try {
        f.client.getMemorySpaceByName(kDevice, "Z");
        ADD_FAILURE() << "found";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getMessage(), "unknown memory space 'Z'");
    }
    EXPECT_EQ(f.device.callsOf("memory_getMemorySpaces").size(), 1u);
}

// The error vector is a flat pair of resource id and error code, as in {2, code} for STATUS.
ResourceReadResult readResult(std::vector<uint64_t> data, std::vector<std::string> strings = {},
                              std::vector<uint64_t> error = {}) {
    ResourceReadResult result;
    result.data = std::move(data);
    result.strings = std::move(strings);
    result.error = std::move(error);
    return result;
}

TEST(OpalResourceValues, ReadsAsTextOrNumber) {
    ResourceFixture f;
    testing::internal::CaptureStdout();
    const uint64_t approximation = static_cast<uint64_t>(static_cast<int64_t>(E_approximation));
    // SVAL is signed and 16 bits wide, so 0xFFFF reads as -0x1 in text, while the numeric read
    // returns the raw 0xFFFF.
    f.device.values[4] = readResult({0xFFFF});
    f.device.values[5] = readResult({}, {"first", "second"});
    f.device.values[6] = readResult({});
    f.device.values[2] = readResult({}, {}, {2, static_cast<uint64_t>(E_unknown_resource_id)});
    // Data together with an approximation error: the text read still shows 0x1234, but the numeric
    // read in the refusals below rejects it.
    f.device.values[3] = readResult({0x1234}, {}, {3, approximation});
    EXPECT_EQ(f.client.readResourceText(kDevice, "SVAL"), "-0x1");
    EXPECT_EQ(f.client.readResourceText(kDevice, "NAME"), "first");
    EXPECT_EQ(f.client.readResourceText(kDevice, "NOTHING"), "");
    // A text read puts the resource's error into the text instead of throwing.
    EXPECT_EQ(f.client.readResourceText(kDevice, "STATUS"), "(error:E_unknown_resource_id)");
    EXPECT_EQ(f.client.readResourceText(kDevice, "VALUE"), "0x1234");
    EXPECT_EQ(f.client.readResourceNumeric(kDevice, "SVAL"), 0xFFFFu);
    EXPECT_EQ(f.device.callsOf("resource_read").back().find(R"("params":{"instId":6,"rscIds":[4]})") !=
                  std::string::npos,
              true);

    struct Refusal {
        const char* spec;
        bool numeric;
        OpalErrorCode code;
        const char* message;
    };
    // With neither data nor error, the same answer for CTRL gives a different error code for a
    // text read than for a numeric one.
    f.device.values[0] = readResult({});
    const Refusal refusals[] = {
        {"CTRL", false, E_error_reading_resource, "resource_read() did not return any data or error"},
        {"CTRL", true, E_type_mismatch, "not a numeric resource"},
        {"VALUE", true, E_error_reading_resource,
         "resource_read(VALUE) succeeded but returned an error result for the read resource"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        try {
            if (r.numeric) {
                f.client.readResourceNumeric(kDevice, r.spec);
            } else {
                f.client.readResourceText(kDevice, r.spec);
            }
            ADD_FAILURE() << "read";
        } catch (const OpalErrorExceptionString& failure) {
            EXPECT_EQ(failure.getErrorCode(), r.code);
            EXPECT_EQ(failure.getMessage(), r.message);
        }
    }
    testing::internal::GetCapturedStdout();
}

TEST(OpalResourceValues, WritesNumbersTextsAndStringsAndRefusesWhatDoesNotFit) {
    ResourceFixture f;
    testing::internal::CaptureStdout();
    f.client.writeResource(kDevice, "CTRL", 0xABCD);
    f.client.writeResourceText(kDevice, "VALUE", "0xffff");
    // The text -1 is sent as the full 64-bit pattern 18446744073709551615, not cut to the
    // resource's 16 bits.
    f.client.writeResourceText(kDevice, "SVAL", "-1");
    f.client.writeResourceText(kDevice, "NAME", "hello");
    try {
        // The largest value for 16 bits is 65535, so 70000 is refused before a request goes out.
        // The comparison below therefore finds four writes, not five.
        f.client.writeResourceText(kDevice, "VALUE", "70000");
        ADD_FAILURE() << "written";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_data_size_error);
        EXPECT_EQ(failure.getMessage(), "value does not fit in the resource's bitWidth");
    }
    std::vector<std::string> params;
    // Cuts off what precedes the params, so the comparison does not depend on the rest of the
    // request. A call without params would make substr throw.
    for (const std::string& call : f.device.callsOf("resource_write"))
        params.push_back(call.substr(call.find("\"params\":")));
    EXPECT_EQ(params, (std::vector<std::string>{
                          R"("params":{"instId":6,"rscIds":[0],"data":[43981]}})",
                          R"("params":{"instId":6,"rscIds":[3],"data":[65535]}})",
                          R"("params":{"instId":6,"rscIds":[4],"data":[18446744073709551615]}})",
                          R"("params":{"instId":6,"rscIds":[5],"data":[],"strings":["hello"]}})",
                      }));

    // Set after the good writes so that it affects just the next one. The request itself succeeds,
    // and the client must turn the reported pair into an exception.
    f.device.writeErrors = {3, static_cast<uint64_t>(E_unknown_resource_id)};
    try {
        f.client.writeResource(kDevice, "VALUE", 1);
        ADD_FAILURE() << "written";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_error_writing_resource);
        EXPECT_EQ(failure.getMessage(),
                  "resource_write() succeeded but returned an error result for the written resource");
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
