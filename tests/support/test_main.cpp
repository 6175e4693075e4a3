// The main of every test program.
#include "tests/support/process_names.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zrk_test::usePrivateProcessNames();
    return RUN_ALL_TESTS();
}
