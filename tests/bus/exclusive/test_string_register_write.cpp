// Writing a text register through a component debug interface, as the
// generated bus components write "ETFR".
#include <gtest/gtest.h>

#include <string>

#include "bus/exclusive/string_register_write.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace qfx::testing {
namespace {

// "ETFR" (id 0, writable) and "ID" (id 1, read-only), both texts.
class TextRegisters : public regtest::WatchedInterface {
public:
    // Both registers are backed by pointers to the members below, so a test can read the stored
    // text directly.
    TextRegisters() : WatchedInterface("board.router") {
        AddRegister(regtest::registerEntry("ETFR", "ExtendedTargetFeatureRegisterGroup", 0, 0,
                                           quorix::QEDI_DISPLAY_STRING),
                    regtest::variableAccess(&etfr));
        loom::QEDIRegisterTableEntry readOnly = regtest::registerEntry(
            "ID", "ExtendedTargetFeatureRegisterGroup", 1, 0, quorix::QEDI_DISPLAY_STRING);
        // Mode 1 makes the register refuse writes. It is set on the entry before the entry is
        // added.
        readOnly.accessMode = 1;
        AddRegister(readOnly, regtest::variableAccess(&id));
    }

    std::string etfr = "before";
    std::string id = "fixed";
};

TEST(WriteStringRegister, WritesTheTextOrAnswersFalse) {
    TextRegisters qedi;
    EXPECT_FALSE(write_string_register(nullptr, 0, "x"));
    EXPECT_FALSE(write_string_register(&qedi, 7, "x")) << "no such register";
    EXPECT_FALSE(write_string_register(&qedi, 1, "x")) << "the write is refused";
    // A refused write must leave the old text in place, besides answering false.
    EXPECT_EQ(qedi.id, "fixed");

    EXPECT_TRUE(write_string_register(&qedi, 0, "features: 0x3"));
    EXPECT_EQ(qedi.etfr, "features: 0x3");
    // A null text is not an error: it is written as an empty one and answers true, unlike a null
    // interface.
    EXPECT_TRUE(write_string_register(&qedi, 0, nullptr));
    EXPECT_EQ(qedi.etfr, "");
}

TEST(WriteStringRegister, ALongerTextIsCutToTheRecordsRoom) {
    TextRegisters qedi;
    // Ten characters more than the room. One less than the room is kept, which leaves a byte for
    // the terminating zero, and the shortened write still counts as a success.
    const std::string longText(kRegisterTextBytes + 10, 'x');
    EXPECT_TRUE(write_string_register(&qedi, 0, longText.c_str()));
    EXPECT_EQ(qedi.etfr, longText.substr(0, kRegisterTextBytes - 1));
}

}  // namespace
}  // namespace qfx::testing
