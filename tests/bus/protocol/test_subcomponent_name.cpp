// Subcomponent names: the owner's hierarchical name, ":" and the child's
// name, which a component constructed with it takes apart again.
#include <gtest/gtest.h>

#include "bus/protocol/subcomponent_name.h"
#include "framework/component/component.h"

namespace {

TEST(SubcomponentName, JoinsTheOwnersHierarchicalNameAndTheChildName) {
    loom::Component owner("a:b", nullptr);
    ASSERT_EQ(owner.getHierarchicalName(), "a.b");
    const std::string name = qfx::makeSubcomponentName(owner, "c");
    EXPECT_EQ(name, "a.b:c");

    loom::Component child(name, nullptr);
    EXPECT_EQ(child.getName(), "c");
    EXPECT_EQ(child.getHierarchicalName(), "a.b.c");
}

TEST(SubcomponentName, AnOwnerWithoutParentPathGivesItsOwnName) {
    loom::Component owner("top", nullptr);
    EXPECT_EQ(qfx::makeSubcomponentName(owner, "slave"), "top:slave");
}

}  // namespace
