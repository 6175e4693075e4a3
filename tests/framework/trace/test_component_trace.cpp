/*
 * Checks the registry that holds a component's trace sources: order, lookup, hidden sources,
 * naming and ownership. Adding a source places it in a list sorted by name and gives it an id;
 * removing it takes away the id, the link to the registry and the consumers. Hidden sources are
 * kept apart unless an environment variable, read when the registry is built, asks to show them. A
 * source's full name is put together from its own name and what its registry knows of the
 * component. Sources that are added stay with the test, while adopted ones are destroyed by the
 * registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "debug/qedi/qedi_base.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source.h"
#include "trace_test_support.h"

namespace {

using loom::ComponentTrace;
using loom::EventSource;

TEST(ComponentTrace, ListsSourcesSortedByName) {
    ComponentTrace registry;
    EventSource<> b("b", ""), a("a", ""), c("c", "");
    // Added out of order on purpose, so the order read back can only come from sorting.
    for (auto* s : {&b, &a, &c}) registry.addEventSource(s);
    ASSERT_EQ(registry.getNumberOfTraceSources(), 3u);
    const char* expected[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(registry.getTraceSource(i)->getName(), expected[i]);
    // The id is the position in the sorted list: a is 0, b is 1 and c is 2.
    EXPECT_EQ(c.getId(), 2);
    EXPECT_EQ(registry.getTraceSourceByName("b"), &b);
    // A lookup needs the whole name; "bb" begins with an existing name and is still not found.
    EXPECT_EQ(registry.getTraceSourceByName("bb"), nullptr);
    EXPECT_EQ(registry.getTraceSourceIndex("zz"), -1);
    // Positions outside the list answer none.
    EXPECT_EQ(registry.getTraceSource(3), nullptr);
    EXPECT_EQ(registry.getTraceSource(-1), nullptr);
    EXPECT_EQ(registry.getHiddenTraceSource(0), nullptr);
    EXPECT_EQ(registry.getHiddenTraceSource(-5), nullptr);
    EXPECT_EQ(registry.reservedOperation(), nullptr);
}

TEST(ComponentTrace, HiddenSourcesAreFoundOnlyByName) {
    // Has to come before the registry is built, since a value left in the environment could put
    // the hidden source into the visible list.
    unsetenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES");
    ComponentTrace registry;
    EventSource<> shown("shown", ""), hidden("hidden", "");
    registry.addEventSource(&shown);
    registry.addHiddenEventSource(&hidden);
    EXPECT_EQ(registry.getNumberOfTraceSources(), 1u);
    EXPECT_EQ(registry.getTraceSource(0), &shown);
    // A hidden source has no place in the visible list and so no position to use as an id; it gets
    // -1.
    EXPECT_EQ(hidden.getId(), -1);
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_EQ(registry.getTraceSourceByName("hidden"), &hidden);
    EXPECT_EQ(registry.getNumberOfHiddenTraceSources(), 1u);
    EXPECT_EQ(registry.getHiddenTraceSource(0), &hidden);
}

TEST(ComponentTrace, ShowHiddenFromTheEnvironment) {
    struct Case {
        const char* value;
        uint32_t visible;
    };
    // The text is read as a number and anything but zero shows the hidden source. "0x0" is zero in
    // hex and leaves one visible source, while "010" is not zero and gives two.
    for (const Case& c : {Case{"1", 2}, Case{"0x0", 1}, Case{"010", 2}, Case{"0", 1}}) {
        SCOPED_TRACE(c.value);
        setenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES", c.value, 1);
        ComponentTrace registry;
        EventSource<> shown("shown", ""), hidden("hidden", "");
        registry.addEventSource(&shown);
        registry.addHiddenEventSource(&hidden);
        EXPECT_EQ(registry.getNumberOfTraceSources(), c.visible);
    }
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that follow.
    unsetenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES");
}

// The word that counts is the one given when the registry is built: a
// change afterwards (a script's) counts only once the registry reads it
// again, and an unset variable then leaves the word as it was.
TEST(ComponentTrace, ShowHiddenIsReadWhenTheRegistryIsBuilt) {
    struct Case {
        const char* built;  // null: unset
        const char* later;
        bool readAgain;
        uint32_t visible;
    };
    const Case cases[] = {
        {nullptr, "1", false, 1}, {"1", nullptr, false, 2}, {"1", "0", false, 2}, {"0", "1", false, 1},
        {nullptr, "1", true, 2},  {"1", nullptr, true, 2},  {"1", "0", true, 1},
    };
    // Null stands for an unset variable and needs its own branch, because setenv takes a real
    // string.
    auto put = [](const char* value) {
        if (value != nullptr)
            setenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES", value, 1);
        else
            unsetenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.built ? c.built : "unset") + " then " + (c.later ? c.later : "unset") +
                     (c.readAgain ? ", read again" : ""));
        put(c.built);
        ComponentTrace registry;
        put(c.later);
        // Read again before the sources are added, so the new word already holds when the hidden
        // one arrives. For "1" then "0" that gives one visible source, where the same change
        // without this call gives two.
        if (c.readAgain) registry.refreshShowHidden();
        EventSource<> shown("shown", ""), hidden("hidden", "");
        registry.addEventSource(&shown);
        registry.addHiddenEventSource(&hidden);
        EXPECT_EQ(registry.getNumberOfTraceSources(), c.visible);
    }
    unsetenv("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES");
}

TEST(ComponentTrace, FindInterfaceAnswersRevisionTwo) {
    ComponentTrace registry;
    uint32_t revision = 0;
    // The answer is the registry itself, and its revision, 2, is written to the third argument.
    // Asking for revision 0 is also accepted, and the pointer for the answer may be null.
    EXPECT_EQ(registry.findInterface("ComponentTraceInterface1", 2, &revision), &registry);
    EXPECT_EQ(revision, 2u);
    EXPECT_EQ(registry.findInterface("ComponentTraceInterface1", 0, nullptr), &registry);
    // Without a debug interface, nothing else is found.
    EXPECT_EQ(registry.findInterface("ComponentTraceInterface1", 3, &revision), nullptr);
    EXPECT_EQ(registry.findInterface("quorix.QEDI2", 0, &revision), nullptr);
    EXPECT_EQ(registry.findInterface(nullptr, 0, nullptr), nullptr);
}

TEST(ComponentTrace, RemovedSourceLosesConsumersAndRegistry) {
    ComponentTrace registry;
    EventSource<> source("S", "");
    registry.addEventSource(&source);
    trace_test::RecordCollector collector;
    // Gives the source a consumer, so there is something for the removal to take away.
    collector.subscribe(source.getEventClass(0));
    registry.removeEventSource(&source);
    EXPECT_EQ(source.getRegistry(), nullptr);
    EXPECT_EQ(source.getId(), -1);
    EXPECT_EQ(registry.getNumberOfTraceSources(), 0u);
    // Activity is worked out anew from the consumers; the source stays inactive because the
    // removal has dropped the collector.
    source.updateActivation();
    EXPECT_FALSE(source.isActive());
    // Removing a source that is no longer listed is allowed and has no effect.
    registry.removeEventSource(&source);
}

TEST(ComponentTrace, TargetInformationAndFullNames) {
    ComponentTrace named("RAMDevice", nullptr);
    EXPECT_STREQ(named.getTargetName(), "RAMDevice");
    EXPECT_STREQ(named.getTargetVersion(), "");
    // Answers 1 when the registry was given a target name and 0 for one built without.
    EXPECT_EQ(named.fetchTargetInfo(), 1u);
    EventSource<> message("CHECKPOINT_MESSAGE", ""), unnamed("", "");
    named.addEventSource(&message);
    named.addEventSource(&unnamed);
    // Without a debug interface there is no instance name, so the type name is put between
    // "<UNKNOWN " and ">". A source that is in no registry gets "COMPONENT" in that place, as the
    // loose one below shows.
    EXPECT_EQ(message.getTraceFullName(), "<UNKNOWN RAMDevice>.CHECKPOINT_MESSAGE");
    EXPECT_EQ(unnamed.getTraceFullName(), "<UNKNOWN RAMDevice>.<UNNAMED TRACE>");

    ComponentTrace anonymous;
    EXPECT_EQ(anonymous.fetchTargetInfo(), 0u);
    EventSource<> inAnonymous("X", "");
    anonymous.addEventSource(&inAnonymous);
    EXPECT_EQ(inAnonymous.getTraceFullName(), "<UNKNOWN >.X");

    EventSource<> loose("LOOSE", "");
    EXPECT_EQ(loose.getTraceFullName(), "<UNKNOWN COMPONENT>.LOOSE");

    // Target names are cut to 1023 characters, so of these 2000 the first 1023 remain. The version
    // is not affected.
    const std::string longName(2000, 'n');
    ComponentTrace cut(longName.c_str(), "1.0");
    EXPECT_EQ(std::string(cut.getTargetName()).size(), 1023u);
    EXPECT_STREQ(cut.getTargetVersion(), "1.0");
}

TEST(ComponentTrace, FullNamesStartWithTheDebugInterfacesInstanceName) {
    loom::QEDIBase named("top.div", nullptr);
    EventSource<> rate("rate", ""), unnamed("", "");
    // This registry belongs to the debug interface, so the full name is the instance name, a dot
    // and the source's name: "top.div" and "rate" give "top.div.rate".
    named.componentTrace().addEventSource(&rate);
    named.componentTrace().addEventSource(&unnamed);
    EXPECT_EQ(rate.getTraceFullName(), "top.div.rate");
    EXPECT_EQ(unnamed.getTraceFullName(), "top.div.<UNNAMED TRACE>");

    // An empty instance name falls back to the type name.
    loom::QEDIBase anonymous("", nullptr);
    ComponentTrace typed("RAMDevice", nullptr);
    // Connects a separately built registry to a debug interface. The interface is declared before
    // the registry and so outlives it.
    typed.setDebugInterface(&anonymous);
    EventSource<> message("CHECKPOINT_MESSAGE", "");
    typed.addEventSource(&message);
    EXPECT_EQ(message.getTraceFullName(), "<UNKNOWN RAMDevice>.CHECKPOINT_MESSAGE");
}

TEST(ComponentTrace, AdoptedSourcesDieWithTheRegistry) {
    // Counts its own destruction in a variable outside the scope of the registry, which can still
    // be read when the source is gone.
    struct Tracked : EventSource<> {
        explicit Tracked(int* deaths) : EventSource<>("T", ""), deaths_(deaths) {}
        ~Tracked() override { ++*deaths_; }
        int* deaths_;
    };
    int deaths = 0;
    {
        ComponentTrace registry;
        // The test never deletes these two; adopting hands them to the registry, whose destructor
        // has to delete the listed and the hidden one alike. Exactly 2 also rules out a double
        // delete.
        registry.adoptEventSource(new Tracked(&deaths));
        registry.adoptHiddenEventSource(new Tracked(&deaths));
    }
    EXPECT_EQ(deaths, 2);
}

}  // namespace
