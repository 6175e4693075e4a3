// The process-wide null port: refuses connectable binding, binds nothing
// through connectTo, and is shared with every copy of the code.
#include <dlfcn.h>

#include "framework/port/null_port.h"
#include "runtime/singleton_registry.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {
namespace {

// Checks the process-wide null port from three sides: its identity in the singleton registry, its
// answers to the binding calls, and its sharing with a separately loaded copy of the code.
// Comparing addresses is what proves that there is one object.
TEST(NullPort, IsOneRegisteredObjectWithoutBehaviours) {
    loom::NullPort* port = loom::NullPort::instance();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(loom::NullPort::instance(), port);
    EXPECT_STREQ(loom::NullPort::kSingletonKey, "N2loom8NullPortE");
    EXPECT_EQ(findSingleton(loom::NullPort::kSingletonKey, false), port);
    EXPECT_TRUE(port->behaviours().empty());
}

TEST(NullPort, RefusesConnectableBindingButConnectToBindsNothing) {
    loom::NullPort* null = loom::NullPort::instance();
    LoosePort port;
    VoidSlave& b = port.add<VoidSlave>("b");

    EXPECT_FALSE(null->connect(&port));
    EXPECT_FALSE(null->connectLabelled(&port, nullptr));
    EXPECT_FALSE(null->isCompatibleWith(&port));
    EXPECT_FALSE(port.isCompatibleWith(null));

    // Binding by shared names finds none in a port without behaviours, so it succeeds without
    // creating a link.
    EXPECT_TRUE(port.connectTo(null));
    EXPECT_TRUE(null->connectTo(&port));
    EXPECT_TRUE(b.connectedTo().empty());
    EXPECT_TRUE(b.connectedFrom().empty());
}

TEST(NullPort, ASecondCopyOfTheCodeUsesTheSameNullPort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a second sanitizer runtime cannot be loaded into another namespace";
#endif
    loom::NullPort* ours = loom::NullPort::instance();
    // A new link namespace gives the library its own globals, so equal addresses cannot come from
    // ordinary symbol sharing.
    void* copy = dlmopen(LM_ID_NEWLM, ZRK_PORT_SECOND_COPY, RTLD_NOW);
    ASSERT_NE(copy, nullptr) << dlerror();
    auto theirs = reinterpret_cast<void* (*)()>(dlsym(copy, "second_copy_null_port"));
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs(), static_cast<void*>(ours));
}

}  // namespace
}  // namespace port_test
