/*
 * Checks a process-wide table of pointers under string keys, whose one record is found again
 * through an environment variable that carries the process id and the record's address. Cases that
 * put back what they change run in the test process and share its record, so they use keys of
 * their own. Those that drop the creator's use, unpublish the record or plant a variable would
 * spoil that record for the others, so they run in a separate process or as death tests.
 */
#include "runtime/singleton_registry.h"

#include "tests/runtime/fixtures/fresh_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Never read or written: two distinct addresses are enough to tell which registration a lookup
// returned.
int objectA, objectB;

// The expected text is made with the same %p form, so the variable must hold the address exactly
// as printf writes it. The last check asks again, as a second call must find the published record
// and not make another.
TEST(SingletonRegistry, IsPublishedUnderTheProcessId) {
    SingletonRegistry* record = SingletonRegistry::instance();
    EXPECT_EQ(SingletonRegistry::variableName(), "GLW_SINGLETON_REGISTRY_" + std::to_string(getpid()));
    const char* published = std::getenv(SingletonRegistry::variableName().c_str());
    ASSERT_NE(published, nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(record));
    EXPECT_STREQ(published, expected);
    EXPECT_EQ(SingletonRegistry::instance(), record);
}

// Counts the references: a lookup that finds nothing takes none, registering gives one, and the
// lookup with true makes it two. The first unregister therefore leaves one and returns false, and
// the second removes the key and returns true. Lookups with false take no reference, or the last
// unregister would not return true.
TEST(SingletonRegistry, ReferencesKeepAKeyUntilTheLastUnregister) {
    EXPECT_EQ(findSingleton("test.Refs", true), nullptr);
    EXPECT_EQ(findSingleton("test.Refs", false), nullptr);
    registerSingleton("test.Refs", &objectA);
    EXPECT_EQ(findSingleton("test.Refs", true), &objectA);
    EXPECT_FALSE(unregisterSingleton("test.Refs"));
    EXPECT_EQ(findSingleton("test.Refs", false), &objectA);
    EXPECT_TRUE(unregisterSingleton("test.Refs"));
    EXPECT_EQ(findSingleton("test.Refs", false), nullptr);
}

// Two registrations do not add up to two references: a single unregister already returns true and
// the key is gone.
TEST(SingletonRegistry, RegisteringAgainOverwrites) {
    registerSingleton("test.Overwrite", &objectA);
    registerSingleton("test.Overwrite", &objectB);
    EXPECT_EQ(findSingleton("test.Overwrite", false), &objectB);
    EXPECT_TRUE(unregisterSingleton("test.Overwrite"));
    EXPECT_EQ(findSingleton("test.Overwrite", false), nullptr);
}

// Compared with the count before, not with a fixed number, since the record is shared with
// whatever else this process registered. The key is longer than the 15 characters libstdc++ keeps
// inside a std::string.
TEST(SingletonRegistry, KeysHoldUsesOfTheRecord) {
    const uint64_t before = SingletonRegistry::instance()->useCount();
    registerSingleton("test.Uses.a.key.longer.than.fifteen", &objectA);
    EXPECT_EQ(SingletonRegistry::instance()->useCount(), before + 1);
    unregisterSingleton("test.Uses.a.key.longer.than.fifteen");
    EXPECT_EQ(SingletonRegistry::instance()->useCount(), before);
}

// The creator's use can be given up once in a process, so this needs one of its own. The key
// registered first holds a use, which keeps the record alive for the checks after the release; the
// second call must change nothing, so the count falls by one and not by two.
TEST(SingletonRegistry, ReleaseAtExitDropsTheCreatorsUseOnce) {
    EXPECT_IN_FRESH_PROCESS({
        registerSingleton("test.Keep", &objectA);
        const uint64_t before = SingletonRegistry::instance()->useCount();
        SingletonRegistry::releaseAtExit();
        SingletonRegistry::releaseAtExit();
        EXPECT_EQ(SingletonRegistry::instance()->useCount(), before - 1);
        EXPECT_EQ(findSingleton("test.Keep", false), &objectA);
    });
}

// Removing the variable in the test process would take it away from the case that reads it there.
TEST(SingletonRegistry, UnpublishRemovesTheVariable) {
    EXPECT_IN_FRESH_PROCESS({
        SingletonRegistry::unpublish();
        EXPECT_EQ(std::getenv(SingletonRegistry::variableName().c_str()), nullptr);
    });
}

TEST(SingletonRegistry, ARecordWithAnotherHeaderIsReplaced) {
    // The first word planted is a size and the second a format. The second row carries the
    // expected format, so it is its size that must get the record turned down: a matching format
    // is not enough. Twelve words make 96 bytes, which covers the larger size claimed.
    const struct {
        uint64_t size;
        uint64_t format;
    } headers[] = {{96, 0x900300000002ull}, {64, SingletonRegistry::kFormat}};
    for (const auto& header : headers) {
        EXPECT_IN_FRESH_PROCESS({
            alignas(8) static uint64_t foreign[12];
            foreign[0] = header.size;
            foreign[1] = header.format;
            foreign[2] = 1;
            char address[32];
            std::snprintf(address, sizeof address, "%p", static_cast<void*>(foreign));
            setenv(SingletonRegistry::variableName().c_str(), address, 1);
            SingletonRegistry* record = SingletonRegistry::instance();
            EXPECT_NE(static_cast<void*>(record), static_cast<void*>(foreign));
            EXPECT_EQ(foreign[2], 1u);
            EXPECT_NE(std::string(std::getenv(SingletonRegistry::variableName().c_str())), address);
        });
    }
}

TEST(SingletonRegistry, AStartedProcessMakesItsOwnRecord) {
    // Publishes the parent's variable before the other process is started, so that there is one to
    // inherit.
    SingletonRegistry::instance();
    EXPECT_IN_FRESH_PROCESS({
        // This process inherited its parent's variable, which carries the
        // parent's id, and published its own record under its own id.
        const std::string parentVariable = "GLW_SINGLETON_REGISTRY_" + std::to_string(getppid());
        const char* parentValue = std::getenv(parentVariable.c_str());
        const char* ownValue = std::getenv(SingletonRegistry::variableName().c_str());
        ASSERT_NE(parentValue, nullptr);
        ASSERT_NE(ownValue, nullptr);
        char ownAddress[32];
        std::snprintf(ownAddress, sizeof ownAddress, "%p", static_cast<void*>(SingletonRegistry::instance()));
        EXPECT_STREQ(ownValue, ownAddress);
    });
}

// If the variable of the neighbouring id were read, its text would end the process as an invalid
// address does, and no record would come back.
TEST(SingletonRegistry, AVariableOfAnotherProcessIsIgnored) {
    EXPECT_IN_FRESH_PROCESS({
        const std::string other = "GLW_SINGLETON_REGISTRY_" + std::to_string(getpid() + 1);
        setenv(other.c_str(), "garbage", 1);
        EXPECT_NE(SingletonRegistry::instance(), nullptr);
    });
}

TEST(SingletonRegistry, AnInvalidAddressEndsTheProcess) {
    startDeathTestsAfresh();
    // Besides malformed text: addresses that hold no readable record of this
    // process (misaligned, unmapped, in the kernel's half), as a variable left
    // by another program that ran under the same process id carries them.
    for (const char* value : {"0x0", "(nil)", "registry", "0x1234zz", "", "0x1", "0xdeadbeef", "-1",
                              "0xdeadbee8", "0x10000000000", "0xffff800000001000"}) {
        // An exit with status 1 and the message shows that the address was refused, not followed
        // into a crash. 0xdeadbeef is odd, while 0xdeadbee8 is a multiple of eight, so alignment
        // alone cannot rule the second out. The leading ^ lets nothing come before the message on
        // standard error.
        EXPECT_EXIT(
            {
                setenv(SingletonRegistry::variableName().c_str(), value, 1);
                SingletonRegistry::instance();
            },
            ::testing::ExitedWithCode(1),
            "^ERROR: Invalid environment var GLW_SINGLETON_REGISTRY_[0-9]+ value: .*\n$")
            << '"' << value << '"';
    }
    // The value is echoed with its escape byte spelled as the four characters \x1b, so it cannot
    // drive a terminal. EndsWith compares literally, which spares the bracket and backslash the
    // quoting a regular expression would need.
    EXPECT_EXIT(
        {
            setenv(SingletonRegistry::variableName().c_str(), "0x1\x1b[2J", 1);
            SingletonRegistry::instance();
        },
        ::testing::ExitedWithCode(1), ::testing::EndsWith(" value: 0x1\\x1b[2J\n"));
}

}  // namespace
