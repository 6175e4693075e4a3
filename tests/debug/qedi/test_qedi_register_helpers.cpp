// Finding a register's description by id and writing a whole text into a
// string register, through nothing but a component's debug interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/qedi/qedi_register_helpers.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using regtest::registerEntry;
using regtest::variableAccess;

// Registers in two groups, the string register NAME among them; every
// register write is recorded as the chunk index and text of each record.
class RecordingInterface : public regtest::WatchedInterface {
public:
    // A register's id is its place in the order of these calls, so CTRL is 0, NAME is 1 and ID is
    // 2, the ids the tests below use. The two string registers are entered with width 0.
    RecordingInterface() : WatchedInterface("top.uart") {
        AddRegister(registerEntry("CTRL", "Control", 0, 32), variableAccess(&control));
        AddRegister(registerEntry("NAME", "Identity", 1, 0, quorix::QEDI_DISPLAY_STRING),
                    variableAccess(&name));
        loom::QEDIRegisterTableEntry readOnly =
            registerEntry("ID", "Identity", 2, 0, quorix::QEDI_DISPLAY_STRING);
        // Mode 1 makes a write to ID end in access denied. It has to be set before the entry is
        // handed over below.
        readOnly.accessMode = 1;
        AddRegister(readOnly, variableAccess(&id));
    }

    quorix::QEDIReturn_t QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                           uint32_t* outCount, uint32_t doSideEffects) override {
        // Records are noted before the base class judges them, so a record it refuses stands in
        // chunks too.
        for (uint32_t i = 0; i < count; ++i) {
            const char* text = reinterpret_cast<const char*>(values[i].bytes);
            // A full chunk of 16 characters has no terminating zero, so the search for the length
            // stops at the size of bytes.
            chunks.push_back(std::to_string(values[i].chunkIndex) + ":" +
                             std::string(text, strnlen(text, sizeof values[i].bytes)));
        }
        return WatchedInterface::QEDIRegisterWrite(count, values, outCount, doSideEffects);
    }

    uint32_t control = 0;
    std::string name = "before";
    std::string id = "fixed";
    std::vector<std::string> chunks;
};

TEST(QEDIRegisterHelpers, FindsARegisterByIdAcrossGroups) {
    RecordingInterface qedi;
    quorix::QEDIRegisterInfo_t info;
    ASSERT_TRUE(loom::findRegisterInfo(qedi, 2, info));
    EXPECT_STREQ(info.name, "ID");
    EXPECT_EQ(info.registerId, 2u);
    ASSERT_TRUE(loom::findRegisterInfo(qedi, 0, info));
    EXPECT_STREQ(info.name, "CTRL");
    EXPECT_FALSE(loom::findRegisterInfo(qedi, 3, info));
}

// A chunk with fewer than 16 characters is what ends a text. A text of 16 or 32 characters
// therefore needs an empty chunk after its full ones, and the empty text is a single empty chunk
// 0, while 17 characters go as 16 and 1.
TEST(QEDIRegisterHelpers, WritesATextAsChunksEndingWithAShortOne) {
    const std::string sixteen = "0123456789abcdef";
    struct Case {
        std::string text;
        std::vector<std::string> chunks;
    };
    const Case cases[] = {
        {"", {"0:"}},
        {"uart0", {"0:uart0"}},
        {sixteen, {"0:" + sixteen, "1:"}},
        {sixteen + "x", {"0:" + sixteen, "1:x"}},
        {sixteen + sixteen, {"0:" + sixteen, "1:" + sixteen, "2:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        // A new interface for each case starts with no chunks and the name "before", so even the
        // empty text has something to replace.
        RecordingInterface qedi;
        EXPECT_EQ(loom::writeStringRegister(qedi, 1, c.text), quorix::QEDI_RET_OK);
        EXPECT_EQ(qedi.chunks, c.chunks);
        EXPECT_EQ(qedi.name, c.text);
    }
}

TEST(QEDIRegisterHelpers, ATextWriteThatDoesNotCompleteFails) {
    RecordingInterface qedi;
    EXPECT_EQ(loom::writeStringRegister(qedi, 2, "other"), quorix::QEDI_RET_ACCESS_DENIED);
    EXPECT_EQ(qedi.id, "fixed");
    EXPECT_EQ(loom::writeStringRegister(qedi, 7, "other"), quorix::QEDI_RET_GENERAL_ERROR)
        << "no such register";

    // 65536 full chunks take up the indexes 0 to 0xFFFF, and the empty chunk that must end them
    // would need index 0x10000, which 16 bits cannot hold.
    const std::string tooLong((uint64_t{0xFFFF} + 1) * quorix::kRegisterValueChunkBytes, 'x');
    qedi.chunks.clear();
    EXPECT_EQ(loom::writeStringRegister(qedi, 1, tooLong), quorix::QEDI_RET_BAD_VALUE);
    EXPECT_TRUE(qedi.chunks.empty()) << "more chunks than an index counts are not begun";
    EXPECT_EQ(qedi.name, "before");
}

}  // namespace
