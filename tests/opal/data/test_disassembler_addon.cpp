// The disassembler add-on: its modes, and memory read through the
// instance's own memory_read for its delegates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/data/opal_instance_disassembler.h"
#include "tests/opal/data/data_test_support.h"

namespace {

using namespace opal_data_test;

// Logs each delegate call; the current mode is "word" unless it fails.
struct Disassembler {
    // The name passed in is logged before it is overwritten, so the log shows what the add-on
    // asked with. mode is set even when the code is an error, which lets the tests see what
    // becomes of it then.
    OpalErrorCode currentMode(std::string& mode) {
        log.push_back("current " + mode);
        mode = "word";
        return currentModeCode;
    }

    // The logged line holds all that reached the delegate: the resolved mode, the three numbers in
    // hex and the memory words already read for it.
    OpalErrorCode disassemble(uint64_t address, const std::string& mode, const MemoryReadResult& memory,
                              uint64_t count, uint64_t maxAddr, std::vector<DisassemblyLine>& lines) {
        log.push_back("disassemble " + mode + " " + joined({address, count, maxAddr}) + " [" +
                      joined(memory.data) + "]");
        // The second line sits at address + count, so the answer itself shows the count that
        // arrived: 0x100 and 9 give addresses 256 and 265.
        lines.push_back({address, "0x1", "nop"});
        lines.push_back({address + count, "", ""});
        return E_ok;
    }

    // Of the context just the names are logged, so {thumb:true} appears as "{thumb}".
    OpalErrorCode opcode(const std::vector<uint64_t>& words, uint64_t address, const std::string& mode,
                         const MemoryAttributes& context, DisassemblyLine& line) {
        log.push_back("opcode " + mode + " " + joined(words) + " @" + joined({address}) + " {" +
                      joinedNames(context) + "}");
        line = {address, "0x2", "add"};
        return E_ok;
    }

    // Oldest call first; it stays empty when a request is refused before a delegate is reached.
    std::vector<std::string> log;
    // Returned by currentMode alone; the other two delegates succeed regardless.
    OpalErrorCode currentModeCode = E_ok;
};

// The memory fixture with a disassembler of the modes "word" and "byte".
struct DisassemblerFixture : MemoryFixture {
    // The delegates keep the address of component, so the fixture must stay where it was built.
    // Addresses 0x100 to 0x10F get the bytes 0x10 to 0x1F, which makes the order of bytes within a
    // read word visible.
    DisassemblerFixture() {
        disassembler.addDisassemblyMode("word", "32-bit words");
        disassembler.addDisassemblyMode("byte", "Bytes");
        disassembler.getCurrentModeDelegate.bind<&Disassembler::currentMode>(&component);
        disassembler.getDisassemblyDelegate.bind<&Disassembler::disassemble>(&component);
        disassembler.disassembleOpcodeDelegate.bind<&Disassembler::opcode>(&component);
        for (uint8_t k = 0; k < 16; ++k) model.bytes[0x100 + k] = static_cast<uint8_t>(0x10 + k);
    }

    // Gives an empty string when no delegate was called, which the refused cases expect.
    std::string lastCall() const { return component.log.empty() ? "" : component.log.back(); }

    // target belongs to a base class, so it is built before this member takes its address.
    OpalInstanceDisassembler disassembler{&target};
    Disassembler component;
};

// Starts with an add-on that has neither modes nor delegates: its list is empty, and asking for
// the current mode is an error.
TEST(DisassemblerAddon, ModesAreListedInOrderAndNamedExactly) {
    AddonFixture bare;
    OpalInstanceDisassembler none(&bare.target);
    EXPECT_EQ(bare.call("disassembler_getModes").text, "[]");
    EXPECT_EQ(bare.call("disassembler_getCurrentMode").text,
              "E_not_implemented: Failed to get the current disassembly mode");

    DisassemblerFixture fixture;
    EXPECT_EQ(fixture.call("disassembler_getModes").text,
              R"([{"name":"word","description":"32-bit words"},{"name":"byte","description":"Bytes"}])");
    EXPECT_EQ(fixture.call("disassembler_getCurrentMode").text, R"("word")");
    // Names are matched by case: "Word" is no error but comes back as not known. known starts as
    // true so that the change is seen.
    std::string mode = "Word";
    bool known = true;
    EXPECT_EQ(fixture.disassembler.resolveMode(mode, known), E_ok);
    EXPECT_FALSE(known);
    // "Current" is replaced through the delegate. known is still false from the call before, so it
    // must have been set to true although the delegate's error is handed back.
    mode = "Current";
    fixture.component.currentModeCode = E_io_error;
    EXPECT_EQ(fixture.disassembler.resolveMode(mode, known), E_io_error);
    EXPECT_TRUE(known);
    EXPECT_EQ(mode, "word");
}

TEST(DisassemblerAddon, DisassemblesCountBytesReadThroughTheOwnMemoryRead) {
    struct DisassemblyCase {
        const char* params;
        const char* answer;
        // The last delegate call.
        const char* call;
    };
    // count is in bytes. Nine bytes from 0x100 fill one word, lowest byte first, as
    // 0x1716151413121110 and leave 0x18 for a second; four give 0x13121110. The last row asks for
    // one byte more than 16 MiB. A maxAddr left out reaches the delegate as the highest 64-bit
    // value.
    const DisassemblyCase cases[] = {
        {"{spaceId:0,address:0x100,count:9,mode:'byte',attrib:{priv:true}}",
         R"([{"addr":256,"opcode":"0x1","disass":"nop"},{"addr":265,"opcode":"","disass":""}])",
         "disassemble byte 0x100,0x9,0xffffffffffffffff [0x1716151413121110,0x18]"},
        // null: a success, whose call the delegate's log shows.
        {"{spaceId:0,address:0x100,count:4,mode:'Current',maxAddr:0x200}", nullptr,
         "disassemble word 0x100,0x4,0x200 [0x13121110]"},
        {"{spaceId:0,address:0x100,count:0}", "E_data_size_error: Count must be non-zero", ""},
        {"{spaceId:0,address:0x100,count:1,mode:'WORD'}", "E_unknown_disassembly_mode: mode is not supported",
         ""},
        {"{spaceId:0,address:0x100,count:1,mode:'word',attrib:'x'}",
         R"(E_argument_type_mismatch: Expected object. {"name":"attrib"})", ""},
        // The memory_read error leaves the handler.
        {"{spaceId:3,address:0x100,count:1,mode:'word'}",
         "E_unknown_memory_space_id: Unknown memory space id.", ""},
        {"{spaceId:0,address:0x100,count:0x1000001,mode:'word'}",
         "E_data_size_error: Access too large (at most 16 MiB)", ""},
    };
    // A new fixture for each case keeps an earlier case's call out of lastCall.
    for (const DisassemblyCase& c : cases) {
        DisassemblerFixture fixture;
        const Answer answer = fixture.call("disassembler_getDisassembly", c.params);
        if (c.answer) {
            EXPECT_EQ(answer.text, c.answer) << c.params;
        } else {
            EXPECT_EQ(answer.code, E_ok) << answer.text;
        }
        EXPECT_EQ(fixture.lastCall(), c.call) << c.params;
    }
}

TEST(DisassemblerAddon, AReportingChannelHandsTheDelegateAnEmptyReadAndAFailingModeDelegateIsIgnored) {
    DisassemblerFixture fixture;
    // Space 3 is answered with an error on the default channel, as the cases above show. On this
    // channel the same read yields no error, and the delegate runs with no words.
    fixture.disassembler.memoryReadChannel = OpalRequestChannel::Event;
    fixture.component.currentModeCode = E_not_implemented;
    EXPECT_EQ(
        fixture.call("disassembler_getDisassembly", "{spaceId:3,address:0x100,count:2,mode:'Current'}").code,
        E_ok);
    // The whole log is compared: the mode is resolved first, and "word" is used although the mode
    // delegate returned E_not_implemented.
    EXPECT_EQ(
        fixture.component.log,
        (std::vector<std::string>{"current Current", "disassemble word 0x100,0x2,0xffffffffffffffff []"}));
}

TEST(DisassemblerAddon, DisassemblesSingleOpcodes) {
    DisassemblerFixture fixture;
    EXPECT_EQ(
        fixture.call("disassembler_disassembleOpcode", "{address:0x40,opcode:[0x1234],mode:'byte'}").text,
        R"({"addr":64,"opcode":"0x2","disass":"add"})");
    EXPECT_EQ(fixture.lastCall(), "opcode byte 0x1234 @0x40 {}");
    // The answer is not looked at here, because the log is what shows both opcode words and the
    // context arriving.
    fixture.call("disassembler_disassembleOpcode",
                 "{address:0,opcode:[1,2],mode:'word',context:{thumb:true}}");
    EXPECT_EQ(fixture.lastCall(), "opcode word 0x1,0x2 @0x0 {thumb}");
    EXPECT_EQ(fixture.call("disassembler_disassembleOpcode", "{address:0,opcode:[1],mode:'half'}").text,
              "E_unknown_disassembly_mode: mode is not supported");
    // "word" is a known mode, so this request gets past the mode check and meets the unset
    // delegate.
    fixture.disassembler.disassembleOpcodeDelegate.reset();
    EXPECT_EQ(fixture.call("disassembler_disassembleOpcode", "{address:0,opcode:[1],mode:'word'}").text,
              "E_not_implemented: Failed to get the current opcode disassembly");
}

}  // namespace
