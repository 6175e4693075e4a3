// The shared factory lives until its last reference is released.
#include "debug/core/glr_component_factory.h"

#include <gtest/gtest.h>

namespace {

// Counts destructor runs to show when a reference-counted factory dies: creation holds one
// reference, addReference() adds another, and the release() that drops the last one destroys the
// object. The counter belongs to the test because it is read after the factory is gone.
class CountedFactory : public loom::GLRComponentFactory {
public:
    explicit CountedFactory(int& destroyed) : destroyed_(destroyed) {}
    ~CountedFactory() override { ++destroyed_; }

    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return nullptr;
    }

private:
    int& destroyed_;
};

TEST(GLRComponentFactory, CreatorsReferenceIsTheOnlyOne) {
    int destroyed = 0;
    (new CountedFactory(destroyed))->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(GLRComponentFactory, LastOfTwoReferencesDestroys) {
    int destroyed = 0;
    loom::ComponentFactory* factory = new CountedFactory(destroyed);
    static_cast<CountedFactory*>(factory)->addReference();
    factory->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(factory->getNumberOfEntries(), 0u);  // still usable
    // The references go 1, 2, 1 and now 0.
    factory->release();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
