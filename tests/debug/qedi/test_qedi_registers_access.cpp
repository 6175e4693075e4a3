// Reading and writing a debug interface's own registers: chunks of wide
// registers, plain variables, fields, string registers and their pieces,
// refused records and the program-counter bookkeeping.
#include <gtest/gtest.h>

#include "debug/qedi/qedi_register_bits.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using regtest::readWords;
using regtest::registerEntry;
using regtest::valueRecord;
using regtest::variableAccess;
using regtest::writeOne;
using Words = std::array<uint64_t, 2>;

// Registers a variable of type T as a register of bitsWide bits, reads it once and writes it once.
// expectedRead is the low word of the chunk; the high word must be zero, since none of these
// registers is wider than 64 bits.
template <typename T>
void expectVariableRoundTrip(uint32_t bitsWide, T initial, uint64_t expectedRead, uint64_t written,
                             T expectedStored) {
    SCOPED_TRACE(bitsWide);
    T variable = initial;
    regtest::WatchedInterface qedi("top.uart");
    ASSERT_TRUE(qedi.AddRegister(registerEntry("R", "Default", 0, bitsWide), variableAccess(&variable)));
    EXPECT_EQ(readWords(qedi, 0), (Words{expectedRead, 0}));
    // The high word is all ones, so a write that let bits from beyond the register through would
    // show in the variable.
    writeOne(qedi, valueRecord(0, 0, written, ~uint64_t{0}));
    EXPECT_EQ(variable, expectedStored);
}

// A 1-bit register treats its variable as a truth value when read: 0x80 reads as 1 although its
// bit 0 is clear. When written it takes bit 0 alone, so 0xFE stores 0. The wider registers keep
// the low bits of the written word, as 0x1234 becomes 0x34 in 8 bits.
TEST(QEDIRegisterVariables, DefaultAccessorsCopyTheVariablesWidth) {
    expectVariableRoundTrip<uint8_t>(1, 0x80, 1, 0xFE, 0);
    expectVariableRoundTrip<uint8_t>(1, 0, 0, 0x01, 1);
    expectVariableRoundTrip<uint8_t>(8, 0xA5, 0xA5, 0x1234, 0x34);
    expectVariableRoundTrip<uint16_t>(16, 0xBEEF, 0xBEEF, 0x12345678, 0x5678);
    expectVariableRoundTrip<uint32_t>(32, 0xDEADBEEF, 0xDEADBEEF, 0x1122334455667788, 0x55667788);
    expectVariableRoundTrip<uint64_t>(64, 0x0123456789ABCDEF, 0x0123456789ABCDEF, 42, 42);
}

// Chunk 0 covers bits 0 to 127, so a 32-bit register lies wholly inside it. Chunk 0xFFFF is the
// largest index, where the bit offset is also at its greatest.
TEST(QEDIRegisterChunks, ChunksBeyondARegisterReadZeroAndWriteNothing) {
    uint32_t variable = 0xDEADBEEF;
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("R", "Default", 0, 32), variableAccess(&variable));
    for (uint16_t chunk : {1, 2, 0xFFFF}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(readWords(qedi, 0, chunk), (Words{0, 0}));
        writeOne(qedi, valueRecord(0, chunk, ~uint64_t{0}, ~uint64_t{0}));
        EXPECT_EQ(variable, 0xDEADBEEFu);
    }
}

// A 200-bit register kept by number, bytes 0, 1, ..., 24.
class QEDIWideRegister : public testing::Test {
protected:
    // The register has number 3 but id 0, being the first one added. The component keeps its bytes
    // under the number, while the tests' records name the id.
    QEDIWideRegister() {
        for (uint8_t i = 0; i < 25; ++i) {
            component.bytes[3].push_back(i);
        }
        qedi.AddRegister(registerEntry("WIDE", "Default", 3, 200), component.access());
    }
    // Builds the word that count consecutive byte values from first on give in little-endian
    // order. The loop runs from the last byte down so that first ends in the lowest bits:
    // bytesFrom(16, 8) is 0x1716151413121110, and bytesFrom(24, 1) is 0x18.
    static uint64_t bytesFrom(uint8_t first, int count) {
        uint64_t word = 0;
        for (int i = count - 1; i >= 0; --i) {
            word = word << 8 | static_cast<uint8_t>(first + i);
        }
        return word;
    }
    // The component is declared before the interface that is given its access functions, so it is
    // built first and destroyed last.
    regtest::NumberedRegisters component;
    regtest::WatchedInterface qedi{"top.cpu"};
};

// The 25 bytes split into 16 for chunk 0 and 9 for chunk 1, whose high word holds byte 24 alone
// with zeros above it. Chunk 2 would start at bit 256, past the end, and reads as zero.
TEST_F(QEDIWideRegister, ReadsIn128BitChunks) {
    EXPECT_EQ(readWords(qedi, 0, 0), (Words{bytesFrom(0, 8), bytesFrom(8, 8)}));
    EXPECT_EQ(readWords(qedi, 0, 1), (Words{bytesFrom(16, 8), bytesFrom(24, 1)}));
    EXPECT_EQ(qedi.getCurrentChunkIndex(), 1u);
    EXPECT_EQ(readWords(qedi, 0, 2), (Words{0, 0}));
}

// Chunk 1 stands for bits 128 to 255, of which the register has those up to 199. Writing all ones
// must set bytes 16 to 24, leave bytes 0 to 15 as they were and not lengthen the register.
TEST_F(QEDIWideRegister, WritesOnlyTheChunksBits) {
    writeOne(qedi, valueRecord(0, 1, ~uint64_t{0}, ~uint64_t{0}));
    std::vector<uint8_t> expected;
    for (uint8_t i = 0; i < 16; ++i) {
        expected.push_back(i);
    }
    // Keeps the 16 untouched values and fills the remaining 9 places with 0xFF.
    expected.resize(25, 0xFF);
    EXPECT_EQ(component.bytes[3], expected);
}

// A chunk covers 128 of the 200 bits, so a write first has to fetch the whole register to keep the
// rest. That inner read must not trigger side effects even though the write itself asks for them,
// hence false as the first entry; the true after it comes from the explicit read.
TEST_F(QEDIWideRegister, ReadsBeforeWritingWithoutSideEffects) {
    uint32_t done = 0;
    const quorix::QEDIRegisterValue_t value = valueRecord(0, 0, 1);
    ASSERT_EQ(qedi.QEDIRegisterWrite(1, &value, &done, 1), quorix::QEDI_RET_OK);
    quorix::QEDIRegisterValue_t read = valueRecord(0);
    ASSERT_EQ(qedi.QEDIRegisterRead(1, &read, &done, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(component.readSideEffects, (std::vector<bool>{false, true}));
    EXPECT_EQ(component.writeSideEffects, (std::vector<bool>{true}));
}

// Fields reach their component through the default register accessors,
// which a component's debug interface overrides; the accessor moves the
// whole 192-bit register.
class FieldInterface : public regtest::WatchedInterface {
public:
    // 24 bytes are the 192 bits of the register. They must exist before a field is accessed,
    // because the accessors below move the whole register.
    FieldInterface() : WatchedInterface("top.dma") { component.bytes[7].assign(24, 0); }
    AccessFuncResult RegisterRead(uint32_t number, uint8_t* out, bool sideEffects) override {
        return component.read(number, out, sideEffects);
    }
    AccessFuncResult RegisterWrite(uint32_t number, const uint8_t* in, bool sideEffects) override {
        return component.write(number, in, sideEffects);
    }
    regtest::NumberedRegisters component;
};

// LOW is bits 4 to 7 and TOP is bits 180 to 191, that is, the high half of byte 22 and all of byte
// 23. TOP lies beyond the first 128 bits, yet it reads as a small value in chunk 0 of its own id.
// The ids are CFG 0, LOW 1 and TOP 2.
TEST(QEDIRegisterFields, FieldsMoveOnlyTheirBitsOfTheWholeRegister) {
    FieldInterface qedi;
    // The empty access record sends reads and writes to the overridden RegisterRead and
    // RegisterWrite, which receive the number 7 and not the id.
    qedi.AddRegister(registerEntry("CFG", "Default", 7, 192), {});
    ASSERT_TRUE(qedi.addRegisterField("LOW", 7, 4, 0, "", 4, 0, nullptr, 0, nullptr));
    ASSERT_TRUE(qedi.addRegisterField("TOP", 7, 12, 0, "", 180, 0, nullptr, 0, nullptr));
    std::vector<uint8_t>& bytes = qedi.component.bytes[7];
    bytes[0] = 0xA5;
    bytes[22] = 0x30;
    bytes[23] = 0xFE;

    // LOW is the upper half of 0xA5. TOP takes 3 from the upper half of byte 22 as its lowest
    // digit and 0xFE from byte 23 above it, giving 0xFE3.
    EXPECT_EQ(readWords(qedi, 1), (Words{0xA, 0}));
    EXPECT_EQ(readWords(qedi, 2), (Words{0xFE3, 0}));
    // LOW keeps the 3 of 0xFFF3, so byte 0 goes from 0xA5 to 0x35 with its lower half intact. From
    // 0xABC, the C goes to the upper half of byte 22 and 0xAB to byte 23.
    writeOne(qedi, valueRecord(1, 0, 0xFFF3));
    writeOne(qedi, valueRecord(2, 0, 0xABC));
    EXPECT_EQ(bytes[0], 0x35);
    EXPECT_EQ(bytes[22], 0xC0);
    EXPECT_EQ(bytes[23], 0xAB);
}

// The two ways to stop differ in their result: a refused record gives access denied, while an
// unknown id gives OK with a count below the one asked for. A caller has to compare the count as
// well as the result.
TEST(QEDIRegisterRecords, RefusedRecordsAndUnknownIdsEndTheRequest) {
    uint32_t variable = 7;
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("R", "Default", 0, 32), variableAccess(&variable));
    loom::QEDIRegisterTableEntry readOnly = registerEntry("RO", "Default", 1, 32);
    readOnly.accessMode = 1;
    qedi.AddRegister(readOnly, variableAccess(&variable));
    loom::QEDIRegisterTableEntry writeProtected = registerEntry("WP", "Default", 2, 32);
    writeProtected.accessMode = 4;
    qedi.AddRegister(writeProtected, variableAccess(&variable));

    struct Case {
        const char* what;
        bool write;
        uint32_t secondId;
        uint32_t accessField;
        quorix::QEDIReturn_t result;
    };
    const Case cases[] = {
        {"read, access field 2", false, 0, 2, quorix::QEDI_RET_ACCESS_DENIED},
        {"read, access field 5", false, 0, 5, quorix::QEDI_RET_ACCESS_DENIED},
        {"read, unknown id", false, 3, 0, quorix::QEDI_RET_OK},
        {"write, access mode 1", true, 1, 0, quorix::QEDI_RET_ACCESS_DENIED},
        {"write, access mode 4", true, 2, 0, quorix::QEDI_RET_ACCESS_DENIED},
        {"write, unknown id", true, 0xFFFFFFFFu, 0, quorix::QEDI_RET_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad record stands between two good ones, so a count of 1 shows that the first was
        // handled and that the third was not counted after the stop.
        quorix::QEDIRegisterValue_t values[] = {valueRecord(0, 0, 9), valueRecord(c.secondId, 0, 9),
                                                valueRecord(0, 0, 9)};
        values[1].accessField = c.accessField;
        // Starts at a value no case can give, so that a call which leaves the count unset is
        // noticed.
        uint32_t done = 99;
        const quorix::QEDIReturn_t result = c.write ? qedi.QEDIRegisterWrite(3, values, &done, 0)
                                                    : qedi.QEDIRegisterRead(3, values, &done, 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(done, 1u);
    }
    EXPECT_EQ(regtest::subRegisters(qedi, 3), std::vector<uint32_t>{});
    EXPECT_EQ(regtest::subRegisters(qedi, 0xFFFFFFFFu), std::vector<uint32_t>{});
}

// Each case spoils one argument and keeps the other two valid: no values, no place for the count,
// or a side-effect flag other than 0 and 1. Reads and writes must refuse all three alike.
TEST(QEDIRegisterRecords, RefusesMissingArgumentsAndUnknownSideEffectFlags) {
    regtest::WatchedInterface qedi("top.uart");
    quorix::QEDIRegisterValue_t value;
    uint32_t done = 0;
    struct Case {
        quorix::QEDIRegisterValue_t* values;
        uint32_t* outCount;
        uint32_t doSideEffects;
    };
    const Case cases[] = {{nullptr, &done, 0}, {&value, nullptr, 0}, {&value, &done, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(qedi.QEDIRegisterRead(1, c.values, c.outCount, c.doSideEffects),
                  quorix::QEDI_RET_INVALID_ARGUMENT);
        EXPECT_EQ(qedi.QEDIRegisterWrite(1, c.values, c.outCount, c.doSideEffects),
                  quorix::QEDI_RET_INVALID_ARGUMENT);
    }
}

TEST(QEDIRegisterRecords, WritingTheProgramCounterRefreshesItsCaches) {
    uint64_t counter = 0;
    uint32_t other = 0;
    regtest::WatchedInterface qedi("top.cpu");
    qedi.AddRegister(registerEntry("R0", "Core", 0, 32), variableAccess(&other));
    qedi.AddRegister(registerEntry("PC", "Core", 1, 64), variableAccess(&counter));
    qedi.setProgramCounterRegister(1);

    // Writing a register other than the program counter leaves both caches at the values they have
    // had since construction, -1 and -2.
    writeOne(qedi, valueRecord(0, 0, 5));
    EXPECT_EQ(qedi.cachedPc(), -1);
    EXPECT_EQ(qedi.cachedCycles(), -2);
    writeOne(qedi, valueRecord(1, 0, 0x100));
    EXPECT_EQ(counter, 0x100u);
    // The cached value is compared with the fixture's constant, not with the 0x100 just written.
    EXPECT_EQ(qedi.cachedPc(), static_cast<int64_t>(regtest::kProgramCounterValue));
    EXPECT_EQ(qedi.cachedCycles(), static_cast<int64_t>(regtest::kSystemCycles));
}

// A write counts as finished when all its records were handled, which holds for a request of zero
// records too. The unknown id 2 brings no refresh even though such a write returns OK, so the
// refresh cannot be tied to the result alone.
TEST(QEDIRegisterRecords, EveryFinishedWriteAsksDebuggersToRefresh) {
    uint32_t variable = 0;
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("R", "Default", 0, 32), variableAccess(&variable));
    loom::QEDIRegisterTableEntry readOnly = registerEntry("RO", "Default", 1, 32);
    readOnly.accessMode = 1;
    qedi.AddRegister(readOnly, variableAccess(&variable));
    qedi_test::FakeDebuggerCallback debugger;
    ASSERT_EQ(qedi.callbackObj().addCallback(&debugger, qedi_test::flagsWith({quorix::kFlagRefresh}).data()),
              quorix::QEDI_RET_OK);

    struct Case {
        uint32_t count;
        uint32_t id;
        bool refreshed;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, false}, {1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " records, id " << c.id);
        // The debugger's lines pile up over the cases, so the lines after this count are the ones
        // the current write caused.
        const std::size_t before = debugger.lines().size();
        const quorix::QEDIRegisterValue_t value = valueRecord(c.id, 0, 1);
        uint32_t done = 0;
        qedi.QEDIRegisterWrite(c.count, &value, &done, 0);
        const std::vector<std::string> lines = debugger.lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()),
                  c.refreshed ? std::vector<std::string>{"refresh(2)"} : std::vector<std::string>{});
    }
}

// Takes all 16 bytes, zeros included, so that comparisons also cover the padding after a short
// text.
std::string chunkText(const quorix::QEDIRegisterValue_t& value) {
    return std::string(reinterpret_cast<const char*>(value.bytes), sizeof value.bytes);
}

// The 20 characters fill chunk 0 and leave 4 for chunk 1, padded with 12 zeros. Reading chunk 0 is
// what fetches the text, so a reader has to begin there to see a change.
TEST(QEDIStringRegisters, ReadIn16CharacterChunks) {
    std::string text = "0123456789abcdefWXYZ";
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("NAME", "Default", 0, 0, quorix::QEDI_DISPLAY_STRING),
                     variableAccess(&text));
    EXPECT_EQ(chunkText(regtest::readOne(qedi, 0, 0)), "0123456789abcdef");
    EXPECT_EQ(chunkText(regtest::readOne(qedi, 0, 1)), std::string("WXYZ") + std::string(12, '\0'));
    // Later chunks come from the text read with chunk 0.
    text = "changed";
    EXPECT_EQ(chunkText(regtest::readOne(qedi, 0, 1)), std::string("WXYZ") + std::string(12, '\0'));
    EXPECT_EQ(chunkText(regtest::readOne(qedi, 0, 2)), std::string(16, '\0'));
}

// "abc" is written at once because it is shorter than a chunk. The 16 characters that follow are
// held back, leaving the number of writes at 1, until "gh" ends the text and both chunks reach the
// component as one string.
TEST(QEDIStringRegisters, WriteWhenAChunkShorterThan16CharactersEndsTheText) {
    regtest::NumberedRegisters component;
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("NAME", "Default", 4, 0, quorix::QEDI_DISPLAY_STRING), component.access());

    writeOne(qedi, regtest::textRecord(0, 0, "abc"));
    EXPECT_EQ(component.textWrites, std::vector<std::string>{"abc"});

    writeOne(qedi, regtest::textRecord(0, 0, "0123456789abcdef"));
    EXPECT_EQ(component.textWrites.size(), 1u);
    writeOne(qedi, regtest::textRecord(0, 1, "gh"));
    EXPECT_EQ(component.textWrites.back(), "0123456789abcdefgh");
    // Chunk 1 is read with no read of chunk 0 since the write, and still belongs to the text just
    // written.
    EXPECT_EQ(chunkText(regtest::readOne(qedi, 0, 1)), std::string("gh") + std::string(14, '\0'));
}

TEST(QEDIStringRegisters, AssignTheStringThatTheValuePointerNames) {
    std::string text = "old";
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("NAME", "Default", 0, 0, quorix::QEDI_DISPLAY_STRING),
                     variableAccess(&text));
    writeOne(qedi, regtest::textRecord(0, 0, "new"));
    EXPECT_EQ(text, "new");
}

// A string variable whose pointer accessors know the piece protocol:
// reading piece p gives characters 15p to 15p + 14; a written piece 0
// starts the text again.
struct PieceString {
    std::string text;
    std::vector<std::array<uint8_t, 16>> received;

    // Byte 15 of out carries the piece number in, and at most 15 characters are copied before it,
    // so the number survives. A piece that starts at or past the end leaves out as the caller
    // filled it.
    static AccessFuncResult read(void*, void* variable, uint8_t* out, bool) {
        const std::string& text = static_cast<PieceString*>(variable)->text;
        const std::size_t first = std::size_t{15} * out[15];
        if (first < text.size()) {
            text.copy(reinterpret_cast<char*>(out), 15, first);
        }
        return 0;
    }
    // Keeps the raw 16 bytes for the tests and then appends the characters, so pieces have to
    // arrive in rising order. The length search ends at 15 because a text of exactly 15 characters
    // has no zero before the piece number.
    static AccessFuncResult write(void*, void* variable, const uint8_t* in, bool) {
        auto& self = *static_cast<PieceString*>(variable);
        self.received.emplace_back();
        std::copy(in, in + 16, self.received.back().begin());
        if (in[15] == 0) {
            self.text.clear();
        }
        self.text.append(reinterpret_cast<const char*>(in), strnlen(reinterpret_cast<const char*>(in), 15));
        return 0;
    }
    loom::QEDIReadViaPointer reader() { return loom::QEDIReadViaPointer(nullptr, &read); }
    loom::QEDIWriteViaPointer writer() { return loom::QEDIWriteViaPointer(nullptr, &write); }
};

// The lengths lie around the piece sizes: 15 characters for a read, and 14 for a write of more
// than 15. At 15, 30 and 45 the last piece read is completely full, so its contents alone do not
// show that the text has ended.
TEST(QEDIStringPieces, TextsComeBackWhole) {
    for (std::size_t length : {0, 5, 14, 15, 16, 30, 45, 100}) {
        SCOPED_TRACE(length);
        PieceString variable;
        for (std::size_t i = 0; i < length; ++i) {
            variable.text.push_back(static_cast<char>('a' + i % 26));
        }
        EXPECT_EQ(loom::readStringInPieces(variable.reader(), &variable, false), variable.text);
        // A copy is needed because the write of piece 0 clears variable.text.
        const std::string written = variable.text;
        loom::writeStringInPieces(variable.writer(), &variable, written, false);
        EXPECT_EQ(variable.text, written);
    }
}

// 30 characters go as 14, 14 and 2. Byte 14 is the terminating zero in each piece and byte 15 its
// number; the last piece ends at its byte 2.
TEST(QEDIStringPieces, LongTextsGoIn14CharacterPieces) {
    PieceString variable;
    loom::writeStringInPieces(variable.writer(), &variable, std::string(30, 'x'), false);
    ASSERT_EQ(variable.received.size(), 3u);
    for (uint8_t piece = 0; piece < 3; ++piece) {
        EXPECT_EQ(variable.received[piece][14], 0);
        EXPECT_EQ(variable.received[piece][15], piece);
    }
    EXPECT_EQ(variable.received[2][2], 0);

    // 15 characters still fit one piece: the last one takes byte 14, and the zero in byte 15 is
    // both piece number 0 and the end of the text.
    variable.received.clear();
    loom::writeStringInPieces(variable.writer(), &variable, std::string(15, 'y'), false);
    ASSERT_EQ(variable.received.size(), 1u);
    EXPECT_EQ(variable.received[0][14], 'y');
    EXPECT_EQ(variable.received[0][15], 0);
}

TEST(QEDIStringPieces, StringRegistersUseThePiecesOfPointerAccessors) {
    PieceString variable;
    variable.text = "The quick brown fox jumps over the lazy dog";
    loom::QEDIRegisterAccessFuncs record = variableAccess(&variable);
    record.readViaPointer = variable.reader();
    record.writeViaPointer = variable.writer();
    regtest::WatchedInterface qedi("top.uart");
    qedi.AddRegister(registerEntry("NAME", "Default", 0, 0, quorix::QEDI_DISPLAY_STRING), record);

    std::string read;
    // The 43 characters take three chunks of 16, the last padded with 5 zeros. Comparing through
    // c_str below cuts that padding off.
    for (uint16_t chunk = 0; chunk < 3; ++chunk) {
        read += chunkText(regtest::readOne(qedi, 0, chunk));
    }
    EXPECT_EQ(read.c_str(), variable.text);

    // The first chunk is exactly 16 characters and the second 14, so the second ends the text. The
    // joined 30 characters then pass through the piece writer, which replaces the old, longer
    // text.
    writeOne(qedi, regtest::textRecord(0, 0, "A much longer te"));
    writeOne(qedi, regtest::textRecord(0, 1, "xt than before"));
    EXPECT_EQ(variable.text, "A much longer text than before");
}

}  // namespace
