// The signal router's parameter functions and the platform type read at
// construction.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/signal_router_fixture.h"

namespace {

using router_test::makeRouter;
// The id is written out here and not taken from signal_router::kPlatformTypeId, so a change of
// that constant makes these tests fail.
constexpr uint32_t kPlatformType = 0x1000005C;

// Builds the whole line that a parameter function prints for an id it does not know. The caller
// passes the digits as printed: eight of them, in lower case and padded with zeros, so id 0 is
// "00000000".
std::string undefinedId(const char* function, const char* id) {
    return std::string("error: Component__SignalRouter::") + function + ": undefined parameter id '0x" + id +
           "'\n";
}

// A number outside 0 to 3 moves to the nearer end, so "9" becomes 3 and "-1" becomes 0. Empty text
// counts as 0, and "0x1" shows that hexadecimal is accepted.
TEST(SignalRouterParameters, ConstructionClampsThePlatformType) {
    const struct {
        const char* given;  // null: absent
        int32_t type;
    } cases[] = {{nullptr, 0}, {"", 0}, {"3", 3}, {"9", 3}, {"7", 3}, {"2", 2}, {"-1", 0}, {"0x1", 1}};
    for (const auto& c : cases) {
        loom::Params params;
        // A null row leaves the key out altogether, which keeps the absent parameter apart from
        // the one given as empty text.
        if (c.given) params["platform_type"] = c.given;
        auto router = makeRouter(params);
        EXPECT_EQ(router->platformType(), c.type) << (c.given ? c.given : "absent");
        // No row expects 99, so a read that stored nothing cannot pass.
        uint64_t read = 99;
        EXPECT_EQ(router->parameter_read_func(kPlatformType, &read), 0u);
        EXPECT_EQ(read, static_cast<uint64_t>(c.type));
    }
}

// Status 5 stands for a value out of range and status 1 for an unknown id, and only the latter
// prints a message. The whole id is compared: 0x5000005C differs from the right one in its top
// digit alone and is unknown.
TEST(SignalRouterParameters, IntegerFunctionsServeOnlyThePlatformType) {
    auto router = makeRouter({{"platform_type", "2"}});
    const struct {
        bool write;
        uint32_t id;
        uint64_t value;
        uint32_t status;
        const char* message;  // printed id, or null
        int32_t typeAfter;
    } cases[] = {
        {true, kPlatformType, 3, 0, nullptr, 3},
        {true, kPlatformType, 0, 0, nullptr, 0},
        // Outside 0..3: refused without a message, the value kept.
        {true, kPlatformType, 4, 5, nullptr, 0},
        {true, kPlatformType, 0x1FFFFFFFF, 5, nullptr, 0},
        {true, kPlatformType, ~uint64_t{0}, 5, nullptr, 0},
        {true, 0x1000005D, 1, 1, "1000005d", 0},
        {true, 0, 1, 1, "00000000", 0},
        {false, 0x1000005D, 0, 1, "1000005d", 0},
        {false, 0x5000005C, 0, 1, "5000005c", 0},
    };
    // The rows share one router and depend on their order. The second write sets the type to 0,
    // and each later row expects that 0 to survive.
    for (const auto& c : cases) {
        uint64_t value = c.value;
        testing::internal::CaptureStdout();
        const uint32_t status =
            c.write ? router->parameter_write_func(c.id, &value) : router->parameter_read_func(c.id, &value);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << std::hex << c.id << " " << c.value;
        const char* function = c.write ? "parameter_write_func" : "parameter_read_func";
        EXPECT_EQ(printed, c.message ? undefinedId(function, c.message) : "") << std::hex << c.id;
        if (!c.write) {
            EXPECT_EQ(value, c.value) << "nothing stored for an undefined id";
        }
        EXPECT_EQ(router->platformType(), c.typeAfter) << std::hex << c.id << " " << c.value;
    }
}

// A null value pointer gives status 3 without a message. The text functions refuse even the
// platform type's id, since that parameter is an integer, and they leave the caller's string as it
// was.
TEST(SignalRouterParameters, NullPointersAndTextFunctions) {
    auto router = makeRouter();
    testing::internal::CaptureStdout();
    EXPECT_EQ(router->parameter_read_func(kPlatformType, nullptr), 3u);
    EXPECT_EQ(router->parameter_write_func(kPlatformType, nullptr), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::string text = "kept";
    testing::internal::CaptureStdout();
    EXPECT_EQ(router->parameter_read_string_func(kPlatformType, text), 1u);
    EXPECT_EQ(router->parameter_write_string_func(0xABCDEF01, "3"), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              undefinedId("parameter_read_string_func", "1000005c") +
                  undefinedId("parameter_write_string_func", "abcdef01"));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(router->platformType(), 0);
}

// Case and trailing spaces count. The empty name gives 0xFFFFFFFF, while other unknown names give
// 0.
TEST(SignalRouterParameters, NamesMapToIdsExactly) {
    auto router = makeRouter();
    const struct {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"platform_type", kPlatformType}, {"", 0xFFFFFFFF}, {"PLATFORM_TYPE", 0}, {"platform_type ", 0}};
    for (const auto& c : cases) EXPECT_EQ(router->parameter_name_to_id_func(c.name), c.id) << c.name;
}

}  // namespace
