/*
 * Exercises a registry that maps an interface name to a pointer and a revision, through lookups
 * with a least revision, replacement, removal and ordered visits. The fixture fills it with two
 * entries, and the tests compare the returned pointers by identity, so the registered services
 * need no behaviour. Recorder turns a visit into a list that can be compared whole. The registered
 * objects are locals or fixture members, so the registry must not delete them.
 */
#include "runtime/interface_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using quorix::CAInterface;
using quorix::CAInterfaceRegistry;

class Service : public CAInterface {
public:
    CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
};

class SchedulerRegistry : public ::testing::Test {
protected:
    SchedulerRegistry() : registry("rvx::scheduler_mapping::schedulerInterfaceRegistry") {
        // The registry is an entry in itself, so looking up this name must return the registry's
        // own address.
        registry.registerInterface("quorix.CAInterface", 0, &registry);
        registry.registerInterface("loom.SchedulerInterfaceForComponents", 1, &mapping);
    }

    // Declared before the registry, so it is constructed first and destroyed last: the pointer the
    // registry holds stays valid for the registry's whole life.
    Service mapping;
    CAInterfaceRegistry registry;
};

TEST_F(SchedulerRegistry, LooksUpByNameAndMinimumRevision) {
    const struct {
        const char* name;
        uint32_t minRevision;
        CAInterface* expected;
    } cases[] = {
        {"loom.SchedulerInterfaceForComponents", 0, &mapping},
        {"loom.SchedulerInterfaceForComponents", 1, &mapping},
        {"loom.SchedulerInterfaceForComponents", 2, nullptr},
        {"quorix.CAInterface", 0, &registry},
        {"LOOM.SchedulerInterfaceForComponents", 0, nullptr},
        {"", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        // No entry has revision 99, so finding it unchanged after a failed lookup shows that the
        // output was not written.
        uint32_t revision = 99;
        EXPECT_EQ(registry.findInterface(c.name, c.minRevision, &revision), c.expected)
            << (c.name ? c.name : "(null)") << " " << c.minRevision;
        if (!c.expected) {
            EXPECT_EQ(revision, 99u);
        } else if (c.expected == &mapping) {
            EXPECT_EQ(revision, 1u);
        }
    }
    EXPECT_STREQ(registry.getName(), "rvx::scheduler_mapping::schedulerInterfaceRegistry");
}

TEST_F(SchedulerRegistry, TooNewRevisionIsSilentUntilErrorsAreEnabled) {
    testing::internal::CaptureStderr();
    registry.findInterface("loom.SchedulerInterfaceForComponents", 2, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The same request, revision 2 against the registered 1, fails before and after this call;
    // only now is it reported, with the given text on an indented second line.
    registry.enableErrorMessages("ctx");
    testing::internal::CaptureStderr();
    EXPECT_EQ(registry.findInterface("loom.SchedulerInterfaceForComponents", 2, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '2' of interface 'loom.SchedulerInterfaceForComponents' requested than "
              "available (1).\n       ctx");
}

TEST(InterfaceRegistry, NewerRegistrationStays) {
    Service first, second, third;
    CAInterfaceRegistry registry("r");
    registry.registerInterface("svc", 3, &first);
    // A lower revision arriving later is ignored, so the lookup still gives the first service and
    // 3. An equal revision does replace: the third service, also at 3, takes over below.
    registry.registerInterface("svc", 2, &second);
    uint32_t revision = 0;
    EXPECT_EQ(registry.findInterface("svc", 0, &revision), &first);
    EXPECT_EQ(revision, 3u);
    registry.registerInterface("svc", 3, &third);
    EXPECT_EQ(registry.findInterface("svc", 0, nullptr), &third);
    registry.registerInterface("svc", 4, nullptr);
    EXPECT_EQ(registry.findInterface("svc", 4, nullptr), nullptr);
    registry.unregisterInterface("svc");
    EXPECT_EQ(registry.findInterface("svc", 0, nullptr), nullptr);
}

class Recorder : public quorix::CAInterfaceVisitor {
public:
    void visit(const char* name, uint32_t revision) override { seen.emplace_back(name, revision); }
    std::vector<std::pair<std::string, uint32_t>> seen;
};

TEST_F(SchedulerRegistry, VisitsInAscendingNameOrder) {
    Recorder recorder;
    registry.visitInterfaces(recorder);
    // The fixture registers these two in the opposite order, so a visit in order of registration
    // would fail the comparison.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"loom.SchedulerInterfaceForComponents", 1}, {"quorix.CAInterface", 0}};
    EXPECT_EQ(recorder.seen, expected);
}

}  // namespace

namespace {

// The registry keeps its own copy of each name: a caller's buffer may be
// reused at once, and entries stay sorted whatever the order of arrival.
TEST(InterfaceRegistry, KeepsNamesOfReusedBuffersInOrder) {
    Service a, b, c;
    CAInterfaceRegistry registry("r");
    char name[32];
    // The order is middle, last, first: once "m.mid" is removed, a registry that kept arrival
    // order would visit "z.last" before "a.first".
    const std::pair<const char*, CAInterface*> arrivals[] = {{"m.mid", &b}, {"z.last", &c}, {"a.first", &a}};
    for (const auto& [text, iface] : arrivals) {
        std::snprintf(name, sizeof name, "%s", text);
        registry.registerInterface(name, 0, iface);
    }
    // Entries that pointed into this buffer would now all read "overwritten", and the lookups by
    // name below would fail.
    std::snprintf(name, sizeof name, "overwritten");
    // A null name must remove nothing, and removing the middle entry must leave both neighbours
    // reachable.
    registry.unregisterInterface(nullptr);
    registry.unregisterInterface("m.mid");

    Recorder recorder;
    registry.visitInterfaces(recorder);
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"a.first", 0}, {"z.last", 0}};
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(registry.findInterface("a.first", 0, nullptr), &a);
    EXPECT_EQ(registry.findInterface("m.mid", 0, nullptr), nullptr);
    EXPECT_EQ(registry.findInterface("z.last", 0, nullptr), &c);
}

}  // namespace
