// The platform's type table: every type's factory instantiates a component
// of its class, and the table names exactly the types that the composites'
// child tables use.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "debug/core/factory_handle.h"
#include "platform/board/board_children.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/top/top_children.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Building from each row in turn means that a broken factory is reported under its own type name.
TEST(ComponentTypes, EveryTypeInstantiatesAComponentOfItsClass) {
    zrk_test::FakeScheduler scheduler;
    for (const gen::ComponentTypeRow& type : gen::kPlatformComponentTypes) {
        SCOPED_TRACE(type.typeName);
        ASSERT_NE(type.makeFactory, nullptr);
        // The handle is declared before the component, so the component is destroyed first, while
        // its factory still exists.
        loom::FactoryHandle factory(type.makeFactory());
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<loom::ComponentBase> component(
            factory->instantiate("board:probe", zrk_test::FakeScheduler::context(), {}));
        ASSERT_NE(component, nullptr);
        if (type.isInstance) {
            EXPECT_TRUE(type.isInstance(*component));
        }
    }
}

TEST(ComponentTypes, TheTableNamesTheTypesOfTheChildTables) {
    // Sets, because several children may share a type and the order of the tables doesn't matter
    // here.
    std::set<std::string> used;
    for (const gen::TypedChildRow& child : gen::hlx200::kChildren) used.insert(child.typeName);
    for (const gen::TypedChildRow& child : gen::board::kChildren) used.insert(child.typeName);
    for (const gen::TypedChildRow& child : gen::top::kChildren) used.insert(child.typeName);
    std::set<std::string> listed;
    // `second` is false when the name was already in the set. Without this check a type listed
    // twice would go unnoticed, since the sets would still be equal.
    for (const gen::ComponentTypeRow& type : gen::kPlatformComponentTypes)
        EXPECT_TRUE(listed.insert(type.typeName).second) << type.typeName << " twice";
    // Equality works both ways: it fails for a child type without a row and for a row that no
    // child uses.
    EXPECT_EQ(listed, used);
}

}  // namespace
