#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "framework/trace/literal_text.h"

namespace {

TEST(InternLiteral, ATextAtAKnownAddressIsComparedAfresh) {
    char buffer[] = "first";
    const std::string& first = loom::internLiteral(buffer).str();
    EXPECT_EQ(&loom::internLiteral("first").str(), &first) << "equal texts share one copy";
    std::strcpy(buffer, "other");
    EXPECT_EQ(loom::internLiteral(buffer).str(), "other");
    EXPECT_EQ(first, "first");
}

// Interns a text when it is destroyed, as a component kept in a static may,
// and says what it got.
struct InternsOnDestruction {
    const char* text;
    ~InternsOnDestruction() {
        char copy[32];
        std::snprintf(copy, sizeof copy, "%s", text);
        std::fprintf(stderr, "interned [%s] [%s]\n", loom::internLiteral(text).str().c_str(),
                     loom::internLiteral(copy).str().c_str());
    }
};

// At exit a thread's own objects go before the objects of static storage.
TEST(InternLiteralDeathTest, StaticDestructorsInternAfterTheThreadsTableWent) {
    EXPECT_EXIT(
        {
            static InternsOnDestruction late{"late text"};
            loom::internLiteral("late text");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "interned \\[late text\\] \\[late text\\]");
}

TEST(InternLiteral, AThreadsLastObjectsInternAfterItsTableWent) {
    ::testing::internal::CaptureStderr();
    std::thread worker([] {
        thread_local InternsOnDestruction last{"thread text"};
        (void)last;
        EXPECT_EQ(loom::internLiteral("thread text").str(), "thread text");
    });
    worker.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "interned [thread text] [thread text]\n");
}

}  // namespace
