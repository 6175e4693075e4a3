// The allocation domain: notifications of the domain manager. The manager
// is resolved once per process, so each case runs in a fresh process.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sstream>

#include "component_test_support.h"
#include "framework/component/mt_domain.h"

namespace component_test {
namespace {

class RecordingManager : public loom::MTDomainManager {
public:
    void aboutToCreateComponent() override { events += "create;"; }
    void componentReleased() override { events += "release;"; }
    std::string events;
};

class Noted : public HandComponent {
public:
    Noted(std::string* events) : HandComponent("noted", nullptr), events_(events) {
        *events_ += "constructed;";
    }
    ~Noted() override { *events_ += "destroyed;"; }

private:
    std::string* events_;
};

// Loads the module that provides the manager symbol and points it at `manager`.
void provideManager(loom::MTDomainManager* manager) {
    void* module = dlopen(ZRK_DOMAIN_MANAGER_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!module) _exit(2);
    *static_cast<loom::MTDomainManager**>(dlsym(module, loom::kMTDomainManagerSymbol)) = manager;
}

TEST(MTDomainDeathTest, ManagerHearsOfEachCreationAndRelease) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingManager manager;
            provideManager(&manager);
            if (loom::getMTDomainManager() != &manager) _exit(3);
            delete new Noted(&manager.events);
            _exit(manager.events == "create;constructed;destroyed;release;" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MTDomainDeathTest, WithoutManagerTheLookupIsMadeOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 1000; ++i) delete new HandComponent("c", nullptr);
            // A manager that appears later is not looked up again.
            RecordingManager manager;
            provideManager(&manager);
            delete new HandComponent("c", nullptr);
            _exit(manager.events.empty() && loom::getMTDomainManager() == &manager ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MTDomain, PrintsItsNumber) {
    std::ostringstream text;
    text << loom::MTDomain{7} << " " << loom::MTDomain{} << " ";
    loom::printMTDomain(text, 255);
    EXPECT_EQ(text.str(), "MTDomain:7 MTDomain:0 MTDomain:255");
}

}  // namespace
}  // namespace component_test
