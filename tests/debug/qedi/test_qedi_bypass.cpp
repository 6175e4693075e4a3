// Bypass commands: keyword matching, each command's answer in the response
// buffer (exact bytes, cut answers, the length-prefixed reserved property),
// commands and responses kept within their sizes, and "LoadApp:" handed to
// the simulation's side when it asks for that.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "debug/qedi/system_property.h"
#include "tests/debug/qedi/execution_fixture.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace qedi_test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Fills response buffers before a call. None of the expected answers contains this character, so
// wherever it is still found the command wrote nothing.
constexpr char kUnwritten = '#';

// The status is independent of the value, so a test can let the component fail while a value is
// present. An unknown name yields an empty value, because the map's operator[] inserts one.
struct Properties {
    std::map<std::string, std::string> values{{"colour", "blue"}, {"four", "abcd"}};
    quorix::QEDIReturn_t answer = quorix::QEDI_RET_OK;
    quorix::QEDIReturn_t get(const std::string& name, std::string& value) {
        value = values[name];
        return answer;
    }
};

// A debug interface with two registers (numbers 16 and 3, DWARF indexes 42
// and 7), the component's properties and the simulation's property source.
struct BypassRig : ExecutionRig {
    BypassRig() : ExecutionRig({"getSystemProperty", "getProxyingOK", "runRunnable"}) {
        // The register numbers differ from the DWARF indexes, so an answer that returned the
        // number itself would be noticed.
        for (const auto& [number, dwarf] : {std::pair{16u, 42}, std::pair{3u, 7}}) {
            loom::QEDIRegisterTableEntry entry = regtest::registerEntry("R", "Default", number, 32);
            entry.dwarfIndex = dwarf;
            base.AddRegister(entry, {});
        }
        // Members are constructed before the constructor's body runs, so the address bound here is
        // that of a finished object.
        loom::bindBehaviour<&Properties::get>(component.qedi.connector.GetProperty, &properties);
    }
    Properties properties;
};

struct Answer {
    quorix::QEDIReturn_t result;
    std::string response;  // the whole buffer; bytes not written stay kUnwritten
};

// Sends the first `commandSize` bytes of `command` (its terminator counted,
// nothing beyond it) in a buffer of exactly that size, and checks that the
// answer stays within `responseSize`.
Answer send(quorix::QEDI& qedi, const std::string& command, uint32_t commandSize, uint32_t responseSize) {
    std::vector<char> commandBuffer(commandSize);
    // When commandSize is larger than the text and its terminator, the rest of the buffer stays
    // zero. When it is smaller the command is cut and may lack a terminator, which is how a
    // malformed call is made.
    std::memcpy(commandBuffer.data(), command.c_str(),
                std::min<std::size_t>(commandSize, command.size() + 1));
    // The extra byte at the end is a guard that the callee is not told about. It also keeps the
    // buffer non-empty, with a valid pointer, for a response size of 0.
    std::vector<char> response(responseSize + 1, kUnwritten);
    const quorix::QEDIReturn_t result =
        qedi.QEDIXfaceBypass(commandSize, commandBuffer.data(), responseSize, response.data());
    EXPECT_EQ(response.back(), kUnwritten) << "written past the response buffer";
    // Leaves out the guard byte, so the string has exactly responseSize characters, zeros and
    // unwritten bytes included.
    return {result, std::string(response.begin(), response.end() - 1)};
}

Answer send(quorix::QEDI& qedi, const std::string& command, uint32_t responseSize) {
    return send(qedi, command, static_cast<uint32_t>(command.size() + 1), responseSize);
}

TEST(QEDIBypass, AKeywordMatchesOnlyWhenShorterThanTheCommandBuffer) {
    // "GetProfiledRegs" has 15 characters, so it matches in a buffer of 16 and not in one of 15,
    // where its terminator has no room. "LoadApp:" has 8: size 9 matches with an empty argument,
    // size 8 does not. Without an argument the whole command must equal the keyword, so a trailing
    // X is refused.
    const struct {
        const char* command;
        uint32_t size;
        const char* keyword;
        bool withArgument;
        bool matches;
        const char* argument;
    } cases[] = {
        {"GetProfiledRegs", 16, "GetProfiledRegs", false, true, nullptr},
        {"GetProfiledRegs", 15, "GetProfiledRegs", false, false, nullptr},
        {"GetProfiledRegsX", 17, "GetProfiledRegs", false, false, nullptr},
        {"LoadApp:", 9, "LoadApp:", true, true, ""},
        {"LoadApp:", 8, "LoadApp:", true, false, nullptr},
        {"LoadApp:a.elf", 14, "LoadApp:", true, true, "a.elf"},
        {"LoadApp", 8, "LoadApp:", true, false, nullptr},
        {"Load", 5, "LoadApp:", true, false, nullptr},
        {nullptr, 16, "LoadApp:", true, false, nullptr},
        {"LoadApp:a.elf", 0, "LoadApp:", true, false, nullptr},
    };
    for (const auto& c : cases) {
        const char* argument = nullptr;
        const std::string what = std::string(c.command ? c.command : "null") + "/" + std::to_string(c.size);
        // A keyword that takes no argument is matched with a null out pointer. Where a pointer is
        // given it must stay null when nothing matches.
        EXPECT_EQ(loom::QEDIBase::matchBypassCommand(c.size, c.command, c.keyword,
                                                     c.withArgument ? &argument : nullptr),
                  c.matches)
            << what;
        // Compared as strings, since two char pointers would be compared by address. Null is
        // spelled out as "null" on both sides to tell it from an empty argument.
        EXPECT_EQ(argument == nullptr ? "null"s : argument, c.argument == nullptr ? "null"s : c.argument)
            << what;
    }
    EXPECT_TRUE(loom::QEDIBase::isLoadAppCommand(9, "LoadApp:"));
    EXPECT_FALSE(loom::QEDIBase::isLoadAppCommand(8, "LoadApp"));
}

TEST(QEDIBypass, EachCommandAnswersIntoTheResponseBuffer) {
    // Seven characters long, so the reserved property's answer starts with "   7", the length
    // right-aligned in four places.
    const std::string allProperties = "a=1\nb=2";
    // 10000 needs five digits, one more than the four places of the length prefix. The prefix then
    // grows: 5 digits, 10000 characters and one spare byte make the 10006 used below.
    const std::string longProperties(10000, 'x');
    const auto reserved = "getSystemProperty:"s + loom::kAllSystemPropertiesName;
    const struct {
        const char* what;
        std::string command;
        // An ordinary property needs its length plus a terminator: "abcd" fits in 5 bytes, and in
        // 4 it is cut to "abc". The reserved one needs 12 bytes for 4 + 7 characters, although the
        // twelfth is left unwritten. The profiled registers need 12 bytes and write 4 of them.
        uint32_t responseSize;
        std::string systemProperty;
        quorix::QEDIReturn_t result;
        // Strings with zeros inside carry the s suffix, because a plain literal would end at the
        // first zero. A DWARF answer takes five bytes: index 42 is 0x2a, low byte first, followed
        // by zeros. The number is read as C notation, so 0x10, 020 and 16 name the same register.
        // 0x100000010 cut to 32 bits would be 16 as well, and it has to be refused, not answered
        // with that register's index.
        std::string response;
    } cases[] = {
        {"property", "GetProperty:colour", 8, "", quorix::QEDI_RET_OK, "blue\0###"s},
        {"property that fits", "GetProperty:four", 5, "", quorix::QEDI_RET_OK, "abcd\0"s},
        {"property as long as the buffer", "GetProperty:four", 4, "", quorix::QEDI_RET_BUFFER_TOO_SMALL,
         "abc\0"s},
        {"property, no buffer", "GetProperty:four", 0, "", quorix::QEDI_RET_BUFFER_TOO_SMALL, ""},
        {"system property", "getSystemProperty:speed", 8, "fast", quorix::QEDI_RET_OK, "fast\0###"s},
        {"system property cut", "getSystemProperty:speed", 4, "fast", quorix::QEDI_RET_BUFFER_TOO_SMALL,
         "fas\0"s},
        {"reserved property", reserved, 12, allProperties, quorix::QEDI_RET_OK, "   7a=1\nb=2#"},
        {"reserved property, no room for the value", reserved, 11, allProperties,
         quorix::QEDI_RET_BUFFER_TOO_SMALL, "   7\0######"s},
        {"reserved property, no room for the length", reserved, 4, allProperties,
         quorix::QEDI_RET_BUFFER_TOO_SMALL, "####"},
        {"reserved property, empty", reserved, 6, "", quorix::QEDI_RET_OK, "   0\0#"s},
        {"reserved property, five digits", reserved, 5, longProperties, quorix::QEDI_RET_BUFFER_TOO_SMALL,
         "1000\0"s},
        {"reserved property, five digits and the value", reserved, 10006, longProperties, quorix::QEDI_RET_OK,
         "10000" + longProperties + "#"},
        {"profiled registers", "GetProfiledRegs", 12, "", quorix::QEDI_RET_OK, "\0\0\0\0########"s},
        {"profiled registers, short", "GetProfiledRegs", 11, "", quorix::QEDI_RET_BUFFER_TOO_SMALL,
         "###########"},
        {"DWARF index, hexadecimal", "GetDWARFIndexForRegNumber:0x10", 6, "", quorix::QEDI_RET_OK,
         "\x2a\0\0\0\0#"s},
        {"DWARF index, decimal", "GetDWARFIndexForRegNumber:3", 5, "", quorix::QEDI_RET_OK, "\x07\0\0\0\0"s},
        {"DWARF index, octal", "GetDWARFIndexForRegNumber:020", 5, "", quorix::QEDI_RET_OK, "\x2a\0\0\0\0"s},
        {"DWARF index, short", "GetDWARFIndexForRegNumber:16", 4, "", quorix::QEDI_RET_BUFFER_TOO_SMALL,
         "####"},
        {"DWARF index, no register", "GetDWARFIndexForRegNumber:17", 5, "", quorix::QEDI_RET_BAD_VALUE,
         "#####"},
        {"DWARF index, beyond 32 bits", "GetDWARFIndexForRegNumber:0x100000010", 5, "",
         quorix::QEDI_RET_BAD_VALUE, "#####"},
        {"no colon", "LoadApp", 4, "", quorix::QEDI_RET_UNKNOWN_COMMAND, "####"},
        {"unknown", "GetFeatures", 4, "", quorix::QEDI_RET_UNKNOWN_COMMAND, "####"},
    };
    for (const auto& c : cases) {
        BypassRig rig;
        rig.system.systemProperty = c.systemProperty;
        // The whole buffer is compared and not just the answer, so a refused command must also
        // leave the bytes it is not meant to write.
        const Answer answer = send(rig.base, c.command, c.responseSize);
        EXPECT_EQ(answer.result, c.result) << c.what;
        EXPECT_EQ(answer.response, c.response) << c.what;
    }
}

TEST(QEDIBypass, TheComponentsAnswerToAPropertyIsPassedOn) {
    BypassRig rig;
    // A code that the bypass is not otherwise seen to return here, so it can only have come from
    // the component.
    rig.properties.answer = quorix::QEDI_RET_CODE_6;
    EXPECT_EQ(send(rig.base, "GetProperty:colour", 8).result, quorix::QEDI_RET_CODE_6);
}

TEST(QEDIBypass, MalformedCallsAreRefused) {
    const struct {
        const char* what;
        std::string command;
        // Chosen apart from the text's length. Twelve bytes of "GetProperty:colour" hold the
        // complete keyword but no terminator, and the call is refused before the property is
        // looked up. "GetFeatures" has 11 characters: in 11 bytes it is malformed, in 12 it is
        // well formed but unknown.
        uint32_t commandSize;
        quorix::QEDIReturn_t result;
    } cases[] = {
        {"empty buffer", "GetProfiledRegs", 0, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"as long as the keyword", "GetProfiledRegs", 15, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"no terminator in the buffer", "GetProperty:colour", 12, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"eleven bytes", "GetFeatures", 11, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"twelve bytes", "GetFeatures", 12, quorix::QEDI_RET_UNKNOWN_COMMAND},
        {"terminated early", "GetProfiledRegs\0junk"s, 21, quorix::QEDI_RET_OK},
    };
    for (const auto& c : cases) {
        BypassRig rig;
        std::vector<char> command(c.command.begin(), c.command.end());
        // Cuts the command or pads it with zeros to the stated size. In the last row the first
        // zero ends the command, so the bytes behind it are ignored and the keyword matches.
        command.resize(c.commandSize);
        std::vector<char> response(16, kUnwritten);
        EXPECT_EQ(rig.base.QEDIXfaceBypass(c.commandSize, command.data(), 16, response.data()), c.result)
            << c.what;
    }
    BypassRig rig;
    char response[8];
    EXPECT_EQ(rig.base.QEDIXfaceBypass(16, nullptr, 8, response), quorix::QEDI_RET_INVALID_ARGUMENT);
    // These commands write an answer. The response size stays at 8, so the null pointer has to be
    // noticed by itself and not by a size of 0.
    for (const char* command : {"GetProperty:colour", "getSystemProperty:speed", "GetProfiledRegs",
                                "GetDWARFIndexForRegNumber:16"}) {
        EXPECT_EQ(
            rig.base.QEDIXfaceBypass(static_cast<uint32_t>(std::strlen(command) + 1), command, 8, nullptr),
            quorix::QEDI_RET_INVALID_ARGUMENT)
            << command;
    }
}

TEST(QEDIBypass, WithoutAPropertySourceTheAnswerIsAGeneralError) {
    FakeSystemComponent system;
    std::vector<std::string> loads;
    // Built directly and not through BypassRig, so no property source is bound to it. The call has
    // to end in an error code and must not run into an unbound connector.
    ExecutionBase base(&system, &loads);
    for (const char* command : {"GetProperty:colour", "getSystemProperty:speed"}) {
        EXPECT_EQ(send(base, command, 8).result, quorix::QEDI_RET_GENERAL_ERROR) << command;
    }
}

TEST(QEDIBypass, LoadAppLoadsTheNamedApplicationOnTheSimulationsSideWhenItAsks) {
    const struct {
        const char* what;
        std::string command;
        bool proxyingOK;
        quorix::QEDIReturn_t handOverAnswer;
        quorix::QEDIReturn_t result;
        // The expected calls in their order. An empty name still leads to a load, which shows as
        // two spaces in "load  1 0".
        Lines calls;
    } cases[] = {
        {"here",
         "LoadApp:a.elf",
         false,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"getProxyingOK", "getProxyingOK", "load a.elf 1 0"}},
        {"empty name",
         "LoadApp:",
         false,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"getProxyingOK", "getProxyingOK", "load  1 0"}},
        // The command, then the load it makes, each handed over: this fake says
        // yes on its own side too.
        {"handed over",
         "LoadApp:a.elf",
         true,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"getProxyingOK", "getProxyingOK", "load a.elf 1 0", "runRunnable", "runRunnable"}},
        {"hand-over refused",
         "LoadApp:a.elf",
         true,
         quorix::QEDI_RET_CODE_7,
         quorix::QEDI_RET_CODE_7,
         {"getProxyingOK", "getProxyingOK", "load a.elf 1 0", "runRunnable", "runRunnable"}},
        {"other commands stay here", "GetProfiledRegs", true, quorix::QEDI_RET_OK, quorix::QEDI_RET_OK, {}},
    };
    for (const auto& c : cases) {
        BypassRig rig;
        rig.system.proxyingOK = c.proxyingOK;
        // The answer to the hand-over. If it is not QEDI_RET_OK it replaces the load's own result:
        // the refused row expects code 7 although the load ran and returned code 10.
        rig.system.status = c.handOverAnswer;
        // Different from both hand-over answers, so the result tells whether it came from the load
        // or from the hand-over.
        rig.base.loadResult = quorix::QEDI_RET_CODE_10;
        EXPECT_EQ(send(rig.base, c.command, 16).result, c.result) << c.what;
        // For GetProfiledRegs the list is empty although the simulation would agree to a
        // hand-over: it is not even asked.
        EXPECT_EQ(rig.system.calls, c.calls) << c.what;
    }
}

}  // namespace
}  // namespace qedi_test
