// Component trees: names, port lookup and listing, children, debug-interface keys.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "component_test_support.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/port/null_port.h"

namespace component_test {
namespace {

// Counts destructions to show that parents delete their children.
template <class Base>
class Counted : public Base {
public:
    // Takes the counter first and forwards the remaining arguments to the wrapped component's
    // constructor, so any component type can be counted without a subclass of its own.
    template <class... A>
    explicit Counted(int* destroyed, A&&... args) : Base(std::forward<A>(args)...), destroyed_(destroyed) {}
    // Adds to an integer owned by the test, which therefore has to outlive the component.
    ~Counted() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(ComponentNames, QualifiedNamesSplitAtTheLastColon) {
    TestEngine engine;
    // The text after the last colon is the name, and the colon becomes a dot in the hierarchical
    // name. splitInstancePath drops the first element, "board"; a child name puts a fresh colon
    // behind the whole path.
    GenComponent nested("board.cpu0:timer", &engine);
    EXPECT_EQ(nested.getName(), "timer");
    EXPECT_EQ(nested.getHierarchicalName(), "board.cpu0.timer");
    EXPECT_EQ(nested.namePrefix(), "timer.");
    EXPECT_EQ(nested.splitInstancePath(), "cpu0.timer");
    EXPECT_EQ(nested.childInstanceName("busslave"), "board.cpu0.timer:busslave");

    GenComponent plain("timer", &engine);
    EXPECT_EQ(plain.getName(), "timer");
    EXPECT_EQ(plain.getHierarchicalName(), "timer");
    // With no dot in the path there is nothing to drop, so the whole name comes back.
    EXPECT_EQ(plain.splitInstancePath(), "timer");

    HandComponent hand("top.sub:timer", &engine);
    EXPECT_EQ(hand.getName(), "timer");
    EXPECT_EQ(hand.getHierarchicalName(), "top.sub.timer");

    // A null name gives an empty name, and a null engine is accepted, as many tests below rely on.
    LoomComposerComponent unnamed(nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(unnamed.getName(), "");
}

TEST(ComponentNames, StaticPropertyTableKeepsTheLastValue) {
    // The zero byte in the middle shows that a length of 3 in the table is taken as a byte count.
    // Entries with length 0 are read up to their terminator.
    static const char kRawBytes[] = {'a', '\0', 'b'};
    // "component_name" appears twice and the later entry wins. The entry with null pointers ends
    // the table.
    const loom::StaticProperty table[] = {{"component_name", "first", 0},
                                          {"raw", kRawBytes, 3},
                                          {"component_name", "second", 0},
                                          {nullptr, nullptr, 0}};
    GenComponent component("top:gen", nullptr, {{"p", "1"}}, table);
    EXPECT_EQ(component.staticProperties().at("component_name"), "second");
    EXPECT_EQ(component.staticProperties().at("raw"), std::string(kRawBytes, 3));
    EXPECT_EQ(component.parameters().at("p"), "1");
}

std::string expectedListing(loom::ComponentBase& component, const std::string& missing,
                            const loom::PortMap& ports) {
    // Built from the component's own port map, so the expectation follows the map's order and
    // includes ports the base class publishes, such as "$control".
    std::ostringstream text;
    text << "findPort() failed for '" << missing << "' in " << component.getHierarchicalName() << " ("
         << component.getTypeName() << ")\nPublished ports are:\n";
    for (const auto& [name, port] : ports) text << "\t" << name << "\t" << port->getTypeName() << "\n";
    return text.str();
}

TEST(ComponentPorts, MissingPortPrintsTheListingAndAnswersTheNullPort) {
    GenComponent gen("top:gen", nullptr);
    loom::Port* found = nullptr;
    // The failed lookup writes its listing to standard output, so the call runs inside the capture
    // and passes its result out by reference.
    const std::string out = stdoutOf([&] { found = gen.findPort("nope"); });
    EXPECT_EQ(found, loom::NullPort::instance());
    EXPECT_EQ(out, expectedListing(gen, "nope", gen.publishedPorts()));
    EXPECT_NE(out.find("\t$control\t"), std::string::npos);
    EXPECT_NE(out.find("\tirq[1]\t"), std::string::npos);

    HandComponent hand("top:hand", nullptr);
    const std::string handOut = stdoutOf([&] { found = hand.findPort("nope"); });
    EXPECT_EQ(found, loom::NullPort::instance());
    EXPECT_EQ(handOut, expectedListing(hand, "nope", hand.publishedPorts()));

    // Binding to the null port binds nothing.
    loom::Signal line;
    // The null port is one shared instance, so a binding that stuck to it would leak into every
    // later failed lookup.
    line.connectTo(found);
    EXPECT_TRUE(loom::NullPort::instance()->behaviours().empty());
}

TEST(ComponentPorts, IndexedLookups) {
    GenComponent gen("gen", nullptr);
    EXPECT_EQ(gen.findPortIndexed("irq", 1), &gen.irq[1]);
    // An indexed port is published under the plain name "irq[1]", so both ways of asking lead to
    // the same port.
    EXPECT_EQ(gen.findPort("irq[1]"), &gen.irq[1]);
    EXPECT_EQ(gen.irq[1].getName(), "irq[1]");
    EXPECT_EQ(gen.irq[1].getParent(), &gen);
    // The lookup variant answers null and stays silent for a missing port, while the find variant
    // prints the listing.
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(gen.lookupPortIndexed("irq", 2), nullptr); }), "");
    // The generated base prints a negative index signed, the hand-written one unsigned.
    EXPECT_NE(stdoutOf([&] { gen.findPortIndexed("irq", -1); }).find("'irq[-1]'"), std::string::npos);
    HandComponent hand("hand", nullptr);
    EXPECT_NE(stdoutOf([&] { hand.findPortIndexed("irq", -1); }).find("'irq[4294967295]'"),
              std::string::npos);
}

TEST(ComponentPorts, DuplicatePublishKeepsTheFirstPort) {
    loom::ComponentWithPorts component("c");
    loom::Signal first;
    loom::Signal second;
    component.publishPeerPort("p", &first);
    std::ostringstream expected;
    // The text is built before the second publish, because that call renames the port and gives it
    // a parent, and the message shows the hierarchical name it had before.
    expected << "publishPeerPort(p, " << second.getHierarchicalName() << " @"
             << static_cast<const void*>(&second) << ") : a port with that name already exists!\n";
    bool published = false;
    EXPECT_EQ(stdoutOf([&] { published = component.publishPeerPort("p", &second); }), expected.str());
    // The call reports success and still adopts the second port, setting its name and parent, but
    // the map goes on leading to the first one.
    EXPECT_TRUE(published);
    EXPECT_EQ(component.lookupPort("p"), &first);
    EXPECT_EQ(second.getName(), "p");
    EXPECT_EQ(second.getParent(), &component);
}

TEST(ComponentPorts, Unpublishing) {
    loom::ComponentWithPorts component("c");
    loom::Signal ports[3];
    for (uint32_t i = 0; i < 3; ++i) component.publishMasterPortIndexed("irq", &ports[i], i);
    // The first port now has two names. Unpublishing by pointer drops one name per call, so
    // "irq[0]" survives the removal of "alias".
    component.publishSlavePort("alias", &ports[0]);
    EXPECT_TRUE(component.unpublishPort(&ports[0]));  // first in name order: "alias"
    EXPECT_EQ(component.lookupPort("alias"), nullptr);
    EXPECT_EQ(component.lookupPort("irq[0]"), &ports[0]);
    EXPECT_EQ(component.unpublishPort("irq[2]"), &ports[2]);
    EXPECT_EQ(component.unpublishPort("irq[2]"), nullptr);
    // Covers indexes 0 to 4. Just 0 and 1 are still published by now, and the gaps are passed
    // over.
    component.unpublishPortArray("irq", 5);
    EXPECT_TRUE(component.publishedPorts().empty());
}

// The map lists its ports in the byte order of their names, whatever order
// they came and went in, and finds each one that stays.
TEST(ComponentPorts, PublishedPortsAreInNameOrder) {
    loom::ComponentWithPorts component("c");
    loom::Signal ports[8];
    // The names probe the ordering: an empty one, capitals before small letters, "a" before its
    // indexed forms, and bytes above 127, which would sort first if they were compared as signed
    // characters.
    const char* const names[] = {"b", "a[2]", "B", "a[10]", "$x", "a", "\xe9t\xe9", ""};
    for (size_t i = 0; i < 8; ++i) component.publishPeerPort(names[i], &ports[i]);
    // Takes one port out by name and one by pointer, so the order is checked after entries have
    // left the middle of the map.
    EXPECT_EQ(component.unpublishPort("a[2]"), &ports[1]);
    EXPECT_TRUE(component.unpublishPort(&ports[0]));
    std::vector<std::string> listed;
    for (const auto& [name, port] : component.publishedPorts()) {
        listed.push_back(name);
        EXPECT_EQ(component.lookupPort(name), port);
        EXPECT_EQ(port->getName(), name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"", "$x", "B", "a", "a[10]", "\xe9t\xe9"}));
    EXPECT_EQ(component.lookupPort("b"), nullptr);
    // "a[1" is the beginning of the published "a[10]", and a lookup must not settle for a partial
    // match.
    EXPECT_EQ(component.lookupPort("a[1"), nullptr);
}

TEST(ComponentTree, ParentsOwnAndDeleteTheirChildren) {
    TestEngine engine;
    int destroyed = 0;
    {
        GenComponent top("top", &engine);
        // The children are created with new because the parent deletes them; a child on the stack
        // would be destroyed twice.
        auto* mid = new Counted<GenComponent>(&destroyed, "top:mid", &engine);
        auto* hand = new Counted<HandComponent>(&destroyed, "top:hand", &engine);
        auto* leaf = new Counted<HandComponent>(&destroyed, "top.mid:leaf", &engine);
        top.addChildComponent(mid);
        top.addChildComponent(hand);
        mid->addChildComponent(leaf);
        // Counts direct children only: the leaf belongs to mid.
        EXPECT_EQ(top.children().count(), 2u);
        EXPECT_EQ(mid->getParent(), &top);
        EXPECT_EQ(leaf->getParent(), mid);
        EXPECT_EQ(leaf->getHierarchicalName(), "top.mid.leaf");
        // Adding a child also joins its "$control" port to the parent, so its init call has
        // exactly one caller.
        EXPECT_EQ(mid->controlPort().connector.init.connectedFrom().size(), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    // Destroying the top alone takes all three along, the leaf by way of mid.
    EXPECT_EQ(destroyed, 3);
}

TEST(ComponentTree, RemovingAChildTwiceAddedDropsBothEntries) {
    loom::ComponentWithPorts parent("parent");
    GenComponent child("parent:child", nullptr);
    parent.addChildComponent(&child);
    parent.addChildComponent(&child);
    EXPECT_EQ(parent.children().count(), 2u);
    // One removal drops both entries. A leftover entry would have the parent refer to a child that
    // it no longer owns.
    parent.removeChildComponent(&child);
    EXPECT_EQ(parent.children().count(), 0u);
    EXPECT_TRUE(parent.children().list().empty());
    // Removal leaves the child's parent pointer as it was, so getParent does not tell whether a
    // component is still a child.
    EXPECT_EQ(child.getParent(), &parent);

    GenComponent genParent("p", nullptr);
    GenComponent genChild("p:c", nullptr);
    genParent.addChildComponent(&genChild);
    EXPECT_EQ(genChild.controlPort().connector.init.connectedFrom().size(), 1u);
    // Removal undoes the control connection. It is also needed here because genChild lives on the
    // stack, and genParent would delete it if it were still a child.
    genParent.removeChildComponent(&genChild);
    EXPECT_TRUE(genChild.controlPort().connector.init.connectedFrom().empty());

    HandComponent handParent("h", nullptr);
    // A null child is reported on standard output and leaves the list unchanged.
    EXPECT_NE(stdoutOf([&] { handParent.addChildComponent(nullptr); }).find("ERROR: "), std::string::npos);
    EXPECT_EQ(handParent.children().count(), 0u);
}

struct NamedInterface : quorix::CAInterface {
    // Finds nothing; the tests use these objects for their addresses alone, to tell which one a
    // key leads to.
    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
};

// Counts the calls of a child's "step".
struct StepCounter {
    void step() { ++calls; }
    int calls = 0;
};

// A parent bound to its controller before it has children still carries the
// controller's calls down to a child added later, and the child's messages up.
template <class Parent>
void expectLateChildIsReachedThrough(Parent& parent) {
    MessageSink sink;
    // The controller is attached before the child exists, so the child can be reached only if
    // adding it extends a control connection that is already in place.
    sink.attachTo(parent);
    auto* child = new HandComponent("top:late", nullptr);
    StepCounter counter;
    // The child itself does nothing on a step here, so the counter is bound to its control port to
    // show that the call arrives.
    loom::bindBehaviour<&StepCounter::step>(child->controlPort().connector.step, &counter);
    parent.addChildComponent(child);
    // The call enters at the parent's control port and has to be passed down once, not once per
    // connection.
    sink.port.connector.step();
    EXPECT_EQ(counter.calls, 1);
    child->sendMessage("from the child", loom::kSeverityWarning);
    // Stops this helper if the count is wrong, since reading messages[0] of an empty list would be
    // undefined.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, "from the child");
    parent.removeChildComponent(child);
    EXPECT_TRUE(child->controlPort().connector.step.connectedFrom().empty());
    // Once removed, the child is no longer the parent's to delete, so it is freed here.
    delete child;
}

TEST(ComponentTree, ChildrenAddedAfterBindingAreReachedThroughControl) {
    // The helper runs for both component bases, which have to behave alike in this respect.
    HandComponent hand("top", nullptr);
    expectLateChildIsReachedThrough(hand);
    GenComponent generated("top", nullptr);
    expectLateChildIsReachedThrough(generated);
}

TEST(DebugInterfaces, KeysAndPrefixes) {
    NamedInterface a, b, c;
    loom::ComponentWithPorts uart("uart0");
    // An empty name registers the component itself under "uart0", and "cpu" becomes "uart0.cpu".
    uart.registerInterface("", &a);
    uart.registerInterface("cpu", &b);
    uart.registerInterface("cpu", &c);
    // The map already holds the key that populating would add for "cpu". The entry must stay &c,
    // although the component itself kept &b from the first of its two registrations.
    loom::InterfaceMap map{{"board.uart0.cpu", &c}};
    uart.populateQEDIMap(map, "board.");
    EXPECT_EQ(map, (loom::InterfaceMap{{"board.uart0", &a}, {"board.uart0.cpu", &c}}));
    EXPECT_EQ(uart.debugInterfaces().at("uart0.cpu"), &b);
    uart.unregisterInterface("cpu");
    // Unregistering a name that was not registered changes nothing, so the component's own entry
    // remains.
    uart.unregisterInterface("absent");
    EXPECT_EQ(uart.debugInterfaces().size(), 1u);
}

// A child answers "populateQEDIMap" on its "$control" the way generated code does.
template <class C, auto Populate>
void answerPopulate(C& child) {
    // Joins the child's control call to its own method, so a parent that asks through "$control"
    // gets the child's entries. The method is a template argument because the two bases implement
    // it differently.
    loom::bindBehaviour<Populate>(child.controlPort().connector.populateQEDIMap, &child);
}

TEST(DebugInterfaces, GeneratedBaseReplacesThePrefixHandWrittenExtendsIt) {
    NamedInterface topIf, midIf;
    GenComponent genTop("top", nullptr);
    auto* genMid = new GenComponent("top:mid", nullptr);
    answerPopulate<GenComponent, &loom::ComponentWithPorts::populateQEDIMap>(*genMid);
    genTop.addChildComponent(genMid);
    genTop.registerInterface("", &topIf);
    genMid->registerInterface("", &midIf);
    loom::InterfaceMap generated;
    genTop.populateQEDIMap(generated, "sys.");
    // The top's own key has the caller's prefix, "sys.top". The child is asked with "top." in
    // place of "sys.", so its key is "top.mid".
    EXPECT_EQ(generated, (loom::InterfaceMap{{"sys.top", &topIf}, {"top.mid", &midIf}}));

    HandComponent handTop("top", nullptr);
    auto* handMid = new HandComponent("top:mid", nullptr);
    answerPopulate<HandComponent, &loom::Component::populateQEDIMap>(*handMid);
    handTop.addChildComponent(handMid);
    handTop.registerInterface("", &topIf);
    handMid->registerInterface("", &midIf);
    loom::InterfaceMap handWritten;
    handTop.populateQEDIMap(handWritten, "sys.");
    // Here the prefix grows on the way down: "sys." becomes "sys.top.", and the child's key is
    // "sys.top.mid".
    EXPECT_EQ(handWritten, (loom::InterfaceMap{{"sys.top", &topIf}, {"sys.top.mid", &midIf}}));
}

}  // namespace
}  // namespace component_test
