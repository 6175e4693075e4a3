// The interfaces a debug-interface base answers by name.
#include <gtest/gtest.h>

#include "debug/qedi/qedi_base.h"

namespace {

TEST(QEDIBaseRegistry, AnswersItselfAsTheDebugInterface) {
    loom::QEDIBase base("top.uart", nullptr);
    uint32_t revision = 7;
    EXPECT_EQ(base.findInterface("quorix.QEDI2", 0, &revision), static_cast<quorix::QEDI*>(&base));
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(base.findInterface("loom.ComponentTrace", 0, nullptr), &base.componentTrace());
}

}  // namespace
