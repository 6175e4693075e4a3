// The register-map builder: ids of registers and fields, the access
// functions each of them reaches with the component's register number, the
// register forms as a debugger lists them, value names, the default accessors
// behind string registers and fields, and the errors.
#include "debug/qedi/qedi_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/debug/qedi/fake_system_component.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using glr::QEDIRegisterReadAccess;
using glr::QEDIRegisterWriteAccess;

// A component's register functions: 64-bit values by number, a text for
// string registers; every call goes to the shared log as
// "<label> read <number>" or "<label> write <number> <value>".
struct RecordingRegisters {
    // The log is kept by reference, so several instances can write into one list and a test sees
    // the order of calls across them; the list must outlive this object.
    RecordingRegisters(std::string label, std::vector<std::string>& log)
        : label(std::move(label)), log(log) {}

    // Copies eight bytes whatever the register's width, so the caller's buffer must hold at least
    // that many. A number not set before is created by the map with value 0.
    AccessFuncResult read(uint32_t number, uint8_t* out, bool) {
        log.push_back(label + " read " + std::to_string(number));
        std::memcpy(out, &values[number], sizeof(uint64_t));
        return 0;
    }
    // Stores the value before logging it, because the log line prints it back from the map. Like
    // read, it moves eight bytes.
    AccessFuncResult write(uint32_t number, const uint8_t* in, bool) {
        std::memcpy(&values[number], in, sizeof(uint64_t));
        log.push_back(label + " write " + std::to_string(number) + " " + std::to_string(values[number]));
        return 0;
    }
    // The binding carries this object's address, so the object has to stay alive and in place
    // while an interface may still call it.
    QEDIRegisterReadAccess readAccess() {
        return QEDIRegisterReadAccess::bind<&RecordingRegisters::read>(this);
    }
    QEDIRegisterWriteAccess writeAccess() {
        return QEDIRegisterWriteAccess::bind<&RecordingRegisters::write>(this);
    }

    std::string label;
    std::vector<std::string>& log;
    std::map<uint32_t, uint64_t> values;
};

// A builder whose own access functions log as "own".
class RecordingInterface : public glr::QEDIInterface {
public:
    RecordingInterface() : QEDIInterface("top.widget", nullptr) {}

    AccessFuncResult registerReadAccess(uint32_t number, uint8_t* out, bool side) override {
        return own.read(number, out, side);
    }
    AccessFuncResult registerWriteAccess(uint32_t number, const uint8_t* in, bool side) override {
        return own.write(number, in, side);
    }

    // Declared before own, which takes a reference to it: members are built in this order and
    // destroyed in reverse.
    std::vector<std::string> log;
    RecordingRegisters own{"own", log};
};

// The symbols arrive as an untyped pointer to an array of C strings, whose length is known from
// symbolCount alone; a count of 0 gives an empty list.
std::vector<std::string> symbolNames(const quorix::QEDIRegisterInfo_t& info) {
    const auto* texts = static_cast<const char* const*>(info.symbols);
    return std::vector<std::string>(texts, texts + info.symbolCount);
}

// Asks for the entries 0 to id across all groups and takes the last, which works because ids run
// from 0 without gaps. The checks are EXPECT, since the ASSERT macros cannot be used in a function
// that returns a value.
quorix::QEDIRegisterInfo_t registerInfo(quorix::QEDI& qedi, uint32_t id) {
    std::vector<quorix::QEDIRegisterInfo_t> infos(id + 1);
    uint32_t listed = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterMap(0xFFFFFFFF, 0, id + 1, &listed, infos.data()), quorix::QEDI_RET_OK);
    EXPECT_EQ(listed, id + 1);
    return infos[id];
}

TEST(QEDIInterfaceIds, RegistersAndFieldsTakeConsecutiveIds) {
    RecordingInterface qedi;
    qedi.beginRegisterGroup("Default", {}, {}, 0);
    // The add functions return the id. It counts fields too, so STATUS has id 2 although its
    // component number is 1.
    EXPECT_EQ(qedi.addRegister("CTRL", 0, 32, "Control", 0, 0, 0, -1), 0u);
    EXPECT_EQ(qedi.addField("ENABLE", 0, 1, "Enable", 0, 0), 1u);
    EXPECT_EQ(qedi.addRegister("STATUS", 1, 32, "Status", 0, 0, 0, -1), 2u);

    EXPECT_EQ(regtest::mapEntries(qedi, 0), (std::vector<std::string>{"CTRL=0", "ENABLE=1", "STATUS=2"}));
    EXPECT_EQ(regtest::subRegisters(qedi, 0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(regtest::subRegisters(qedi, 2), (std::vector<uint32_t>{}));
    EXPECT_EQ(qedi.registerName(1), "ENABLE");
    EXPECT_EQ(qedi.registerName(2), "STATUS");
    EXPECT_EQ(qedi.registerName(3), "");
}

// Register 7 has id 1 and a 4-bit field at bit 8 (id 2): the component sees
// 7 for all of them, and writing the field changes only its bits.
TEST(QEDIInterfaceAccess, TheComponentSeesItsOwnRegisterNumbers) {
    RecordingInterface qedi;
    qedi.beginRegisterGroup("Default", {}, {}, 0);
    qedi.addRegister("A", 3, 32, "", 0, 0, 0, -1);
    qedi.addRegister("B", 7, 32, "", 0, 0, 0, -1);
    qedi.addField("B_MODE", 8, 4, "", 0, 0);
    qedi.own.values[7] = 0x1234'5678;

    EXPECT_EQ(regtest::readWords(qedi, 1)[0], 0x1234'5678u);
    // Bits 8 to 11 of 0x12345678 are 0x6. Writing 0xA there gives 0x12345A78, the value expected
    // in the log below.
    EXPECT_EQ(regtest::readWords(qedi, 2)[0], 0x6u);
    regtest::writeOne(qedi, regtest::valueRecord(2, 0, 0xA));
    regtest::writeOne(qedi, regtest::valueRecord(0, 0, 5));
    // The third read of 7 belongs to the field write, which has to fetch the other 28 bits before
    // it can store the whole register; the write to id 0 likewise reads 3 first.
    EXPECT_EQ(qedi.log, (std::vector<std::string>{"own read 7", "own read 7", "own read 7",
                                                  "own write 7 " + std::to_string(0x1234'5A78), "own read 3",
                                                  "own write 3 5"}));
}

// Empty bindings keep the current function, each direction on its own; a
// field keeps to its register's functions; groups take the flag given.
TEST(QEDIInterfaceAccess, GroupsChooseTheAccessFunctionsOfLaterRegisters) {
    RecordingInterface qedi;
    RecordingRegisters first("first", qedi.log);
    RecordingRegisters second("second", qedi.log);
    // Nothing is bound yet, so the empty bindings leave the interface's own virtual functions in
    // place.
    qedi.setRegisterAccessors("OWN", {}, {}, 1);
    qedi.addRegister("R0", 0, 32, "", 0, 0, 0, -1);
    qedi.setRegisterAccessors("FIRST", first.readAccess(), first.writeAccess(), 2);
    qedi.addRegister("R1", 1, 32, "", 0, 0, 0, -1);
    // Reads stay with first and writes move to second, so R2 shows that the two directions are
    // chosen separately.
    qedi.beginRegisterGroup("MIXED", {}, second.writeAccess(), 3);
    qedi.addRegister("R2", 2, 32, "", 0, 0, 0, -1);
    // Repeating the name MIXED continues that group. The new read function is for registers added
    // from here on; R2_F belongs to R2 and keeps reading through first.
    qedi.setRegisterAccessors("MIXED", second.readAccess(), {}, 3);
    qedi.addField("R2_F", 0, 8, "", 0, 0);

    // Each id gives three log lines, one from the read and two from the write, so the four ids
    // make the twelve expected below.
    for (uint32_t id = 0; id < 4; ++id) {
        regtest::readWords(qedi, id);
        regtest::writeOne(qedi, regtest::valueRecord(id, 0, 0));
    }
    // A write reads the register first.
    EXPECT_EQ(qedi.log,
              (std::vector<std::string>{"own read 0", "own read 0", "own write 0 0",            // R0
                                        "first read 1", "first read 1", "first write 1 0",      // R1
                                        "first read 2", "first read 2", "second write 2 0",     // R2
                                        "first read 2", "first read 2", "second write 2 0"}));  // R2_F

    std::vector<quorix::QEDIRegisterGroup_t> groups(3);
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterGroups(0, 3, &listed, groups.data()), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 3u);
    for (uint8_t flag = 1; flag <= 3; ++flag) EXPECT_EQ(groups[flag - 1].propertiesFlag, flag);
    EXPECT_EQ(regtest::mapEntries(qedi, 2), (std::vector<std::string>{"R2=2", "R2_F=3"}));
}

TEST(QEDIInterfaceForms, EachFormListsItsArgumentsAndReadsByComponentNumber) {
    using Add = std::function<uint32_t(glr::QEDIInterface&)>;
    // Holds just what differs between the forms. The arguments they share have different values
    // (number 5, width 8, access mode 2, table flag 1), so a form that passes two of them in the
    // wrong order fails.
    struct Case {
        const char* form;
        Add add;
        uint32_t display;
        uint32_t dwarfIndex;
        const char* stringText;
        std::vector<std::string> symbols;
    };
    // The forms order their trailing arguments differently: after access mode 2, addRegister takes
    // table flag 1, display 3 and index 12, while addRegisterWithDwarfIndex takes index 12 first.
    // Forms without an index list 0xFFFFFFFF, which is -1 as an unsigned 32-bit value.
    const Case cases[] = {
        {"addRegister", [](auto& q) { return q.addRegister("R", 5, 8, "d", 2, 1, 3, 12); }, 3, 12, "", {}},
        {"addRegisterWithDwarfIndex",
         [](auto& q) { return q.addRegisterWithDwarfIndex("R", 5, 8, "d", 2, 12, 1, 3); },
         3,
         12,
         "",
         {}},
        {"addFloatRegister",
         [](auto& q) { return q.addFloatRegister("R", 5, 8, "d", 2, 1); },
         4,
         0xFFFFFFFF,
         "%g",
         {}},
        {"addStringRegister, ignored last",
         [](auto& q) { return q.addStringRegister("R", 5, 8, "d", 2, 1, 99); },
         6,
         0xFFFFFFFF,
         "",
         {}},
        {"addStringRegister, ignored fifth",
         [](auto& q) { return q.addStringRegister("R", 5, 8, "d", "x", 2, 1); },
         6,
         0xFFFFFFFF,
         "",
         {}},
        {"addSymbolicRegister",
         [](auto& q) { return q.addSymbolicRegister("R", 5, 8, "d", "Off,On", 2, 1, 12); },
         5,
         12,
         "",
         {"Off", "On"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        RecordingInterface qedi;
        qedi.beginRegisterGroup("Default", {}, {}, 0);
        // Takes id 0, so that the register under test has id 1 and number 5 and a mix-up of the
        // two shows in the log.
        qedi.addRegister("FIRST", 0, 8, "", 0, 0, 0, -1);
        EXPECT_EQ(c.add(qedi), 1u);

        const quorix::QEDIRegisterInfo_t info = registerInfo(qedi, 1);
        EXPECT_STREQ(info.name, "R");
        EXPECT_STREQ(info.description, "d");
        EXPECT_EQ(info.bitsWide, 8u);
        EXPECT_EQ(info.accessMode, 2u);
        EXPECT_EQ(info.tableFlag, 1u);
        EXPECT_EQ(info.display, c.display);
        EXPECT_EQ(info.dwarfIndex, c.dwarfIndex);
        EXPECT_STREQ(info.stringText, c.stringText);
        EXPECT_EQ(symbolNames(info), c.symbols);

        regtest::readOne(qedi, 1);
        EXPECT_EQ(qedi.log, (std::vector<std::string>{"own read 5"}));
    }
}

// A text with n commas gives n + 1 names, empty ones included, so a lone comma gives two. The
// empty text is the exception and gives none.
TEST(QEDIInterfaceValueNames, SplitAtEveryCommaWithoutTrimming) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"Open,Exclusive", {"Open", "Exclusive"}},
        {"Secure,Non Secure", {"Secure", "Non Secure"}},
        {" a , b", {" a ", " b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
    };
    for (const auto& [text, names] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(glr::splitValueNames(text), names);
    }
}

// Numbers beyond the last description reach no component.
TEST(QEDIInterfaceDefaultAccessors, AnswerZeroBeyondTheLastDescription) {
    RecordingInterface qedi;
    qedi.beginRegisterGroup("Default", {}, {}, 0);
    qedi.addRegister("R", 0, 32, "", 0, 0, 0, -1);
    uint8_t bytes[16] = {};
    std::string text = "kept";
    // Id 0 is the sole description, so 1 is the first id out of range. The answer is 0, and the
    // string read leaves the caller's text as it was.
    EXPECT_EQ(qedi.RegisterRead(1, bytes, true), 0u);
    EXPECT_EQ(qedi.RegisterWrite(1, bytes, true), 0u);
    EXPECT_EQ(qedi.RegisterReadString(1, text, true), 0u);
    EXPECT_EQ(qedi.RegisterWriteString(1, "x", true), 0u);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(qedi.log.empty());
}

// A string register's read access writes at most 255 characters and a
// terminator into the 256-byte buffer it gets.
class TextRegisterInterface : public glr::QEDIInterface {
public:
    // PAD takes id 0, so PORTS has id 1 while the component knows it as 4; the tests below rely on
    // that difference.
    TextRegisterInterface() : QEDIInterface("top.bridge", nullptr) {
        beginRegisterGroup("Default", {}, {}, 0);
        addRegister("PAD", 0, 32, "", 0, 0, 0, -1);
        addStringRegister("PORTS", 4, 0, "Listening ports", 0, 0, -1);
    }
    // Returns 7, and the write function 5, so a test can see that the component's own result
    // reaches the caller.
    AccessFuncResult registerReadAccess(uint32_t number, uint8_t* buffer, bool) override {
        readNumbers.push_back(number);
        if (unterminated) {
            // Fills all 256 bytes and leaves no terminator, so the reader has to set the end of
            // the text itself.
            std::memset(buffer, 'x', glr::kStringRegisterBufferSize);
        } else {
            copyStringRegisterText(text, buffer);
        }
        return 7;
    }
    AccessFuncResult registerWriteAccess(uint32_t number, const uint8_t* in, bool) override {
        // Reads the input up to a zero byte, so the caller must pass terminated text.
        written.push_back(std::to_string(number) + ":" + reinterpret_cast<const char*>(in));
        return 5;
    }

    std::string text;
    bool unterminated = false;
    std::vector<uint32_t> readNumbers;
    std::vector<std::string> written;
};

TEST(QEDIInterfaceStringRegisters, ReadTextsAreCutTo255Characters) {
    TextRegisterInterface qedi;
    std::string out;
    for (std::size_t length : {0, 16, 255, 300}) {
        SCOPED_TRACE(length);
        qedi.text = std::string(length, 'p');
        EXPECT_EQ(qedi.RegisterReadString(1, out, true), 7u);
        EXPECT_EQ(out, std::string(std::min<std::size_t>(length, 255), 'p'));
    }
    qedi.unterminated = true;
    EXPECT_EQ(qedi.RegisterReadString(1, out, true), 7u);
    EXPECT_EQ(out, std::string(255, 'x'));
    // Five elements of value 4: one read for each of the four lengths and one for the unterminated
    // buffer.
    EXPECT_EQ(qedi.readNumbers, (std::vector<uint32_t>(5, 4)));
}

TEST(QEDIInterfaceStringRegisters, DebuggersReadAndWriteThroughTheComponentsNumber) {
    TextRegisterInterface qedi;
    qedi.text = std::string(300, 'p');
    EXPECT_EQ(regtest::readWords(qedi, 1, 0),
              (std::array<uint64_t, 2>{0x7070707070707070, 0x7070707070707070}));
    // Chunks are 16 bytes, so chunk 15 covers bytes 240 to 255. The text ends after byte 254, and
    // the terminator in byte 255 is the zero top byte of the second word.
    EXPECT_EQ(regtest::readWords(qedi, 1, 15),
              (std::array<uint64_t, 2>{0x7070707070707070, 0x0070707070707070}));
    regtest::writeOne(qedi, regtest::textRecord(1, 0, "8080,8081"));
    EXPECT_EQ(qedi.written, (std::vector<std::string>{"4:8080,8081"}));
    EXPECT_EQ(qedi.RegisterWriteString(1, "22", true), 5u);
}

TEST(QEDIInterfaceStringRegisters, CopyingATextKeepsWithinTheBuffer) {
    for (std::size_t length : {0, 3, 255, 256, 300}) {
        SCOPED_TRACE(length);
        // One byte longer than the copy may use; that byte keeps 0xEE unless the copy runs past
        // its 256 bytes.
        uint8_t buffer[glr::kStringRegisterBufferSize + 1];
        std::memset(buffer, 0xEE, sizeof buffer);
        glr::QEDIInterface::copyStringRegisterText(std::string(length, 't'), buffer);
        const std::size_t kept = std::min<std::size_t>(length, 255);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), std::string(kept, 't'));
        EXPECT_EQ(buffer[glr::kStringRegisterBufferSize], 0xEE);
    }
}

TEST(QEDIInterfaceErrors, AFieldBeforeAnyRegisterNamesTheField) {
    RecordingInterface qedi;
    qedi.beginRegisterGroup("Default", {}, {}, 0);
    const std::function<void()> adds[] = {
        [&] { qedi.addField("EARLY", 0, 1, "", 0, 0); },
        [&] { qedi.addRegisterField("EARLY", 0, 1, "", "Off,On", 0); },
    };
    for (const auto& add : adds) {
        try {
            add();
            // Records the failure without throwing, so the handler below is not entered and the
            // loop goes on to the other form.
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find("'EARLY'"), std::string::npos) << error.what();
        }
    }
    // The refused fields left nothing behind: id 0 has no name yet, and the next register still
    // gets it.
    EXPECT_EQ(qedi.registerName(0), "");
    EXPECT_EQ(qedi.addRegister("FIRST", 0, 8, "", 0, 0, 0, -1), 0u);
}

// The system component comes from the simulation context.
class FakeContext : public loom::SimulationEngine {
public:
    explicit FakeContext(loom::ComponentBase* system) : system(system) {}
    loom::ComponentBase* getSystemComponent() override { return system; }
    quorix::CAInterface* getGlobalInterface() override { return nullptr; }
    loom::ComponentBase* system;
};

TEST(QEDIInterfaceConstruction, ConnectsToTheContextsSystemComponent) {
    qedi_test::FakeSystemComponent system;
    system.implement({"getExecMode"});
    system.execMode = 2;
    FakeContext context(&system);
    glr::QEDIInterface qedi("top.widget", &context);
    uint32_t mode = 0;
    EXPECT_EQ(qedi.QEDIExecQueryMode(&mode), quorix::QEDI_RET_OK);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(qedi.getInstanceName(), "top.widget");

    glr::QEDIInterface alone("top.alone", nullptr);
    // Without a context there is no system component to ask, so the query is answered as not
    // supported.
    EXPECT_EQ(alone.QEDIExecQueryMode(&mode), quorix::QEDI_RET_NOT_SUPPORTED);
}

}  // namespace
