// The warning memory component made by its factory: its description, its
// bus slave child, and accesses that reach it over "qfxbus" with the
// component's warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/exclusive/warning_memory.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "tests/support/release_text.h"

namespace WarningMemory_NS {
namespace {

using qfx::Tx_Result;

TEST(WarningMemory, FactoryDescribesSevenParameters) {
    struct Row {
        const char* name;
        uint32_t type;
        int64_t minimum, maximum, defaultValue;
        const char* defaultText;
        const char* description;
    };
    // The rows are compared by index, so the order of the factory's parameters is checked too. The
    // maximum of "read_data" is -1, which as a 64-bit pattern has every bit set.
    const Row expected[] = {
        {"diagnostics", quorix::QEDI_PARAM_INT, 0, 4, 2, "",
         "Diagnostics 0-4 (0:FATAL 1:ERROR 2:WARNING 3:INFO 4:DEBUG - DEFAULT==2)"},
        {"warn_on_reads", quorix::QEDI_PARAM_BOOL, 0, 1, 1, "", "Generate Warn on reads"},
        {"warn_on_writes", quorix::QEDI_PARAM_BOOL, 0, 1, 1, "", "Generate Warn on writes"},
        {"abort_on_reads", quorix::QEDI_PARAM_BOOL, 0, 1, 0, "", "Generate Abort on reads"},
        {"abort_on_writes", quorix::QEDI_PARAM_BOOL, 0, 1, 0, "", "Generate Abort on writes"},
        {"read_data", quorix::QEDI_PARAM_INT, 0, -1, 0, "", "Data to return on reads, if not aborting"},
        {"warning", quorix::QEDI_PARAM_STRING, 0, 0, 0, "Invalid access", "Warning string"},
    };
    loom::GLRComponentFactory* factory = createWarningMemoryFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_STREQ(entry.targetInfo->targetName, "WarningMemory");
    EXPECT_STREQ(entry.targetInfo->description, "WarningMemory");
    EXPECT_STREQ(entry.targetInfo->version, zrk_test::kReleaseText);
    EXPECT_STREQ(entry.targetInfo->classification, "Peripheral");
    // Also keeps the loop below within the expected rows.
    ASSERT_EQ(entry.parameterCount, std::size(expected));
    for (uint32_t i = 0; i < entry.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& p = entry.parameterInfos[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.dataType, expected[i].type);
        // For the string parameter the numeric limits are not compared; its default is checked as
        // text further down.
        if (p.dataType != quorix::QEDI_PARAM_STRING) {
            EXPECT_EQ(p.minValue, expected[i].minimum);
            EXPECT_EQ(p.maxValue, expected[i].maximum);
            EXPECT_EQ(p.defaultValue, expected[i].defaultValue);
        }
        EXPECT_STREQ(p.defaultString, expected[i].defaultText);
        EXPECT_STREQ(p.description, expected[i].description);
        EXPECT_EQ(p.isRunTime, 0u);
    }
    factory->release();
}

// A warning memory named "board:warn" with a bus master bound to "qfxbus".
struct WarningBoard {
    explicit WarningBoard(const loom::Params& params) {
        loom::GLRComponentFactory* factory = createWarningMemoryFactory();
        // The cast gives null if the factory makes another type. The unique_ptr owns the
        // component, and the factory is released before the first access.
        memory.reset(dynamic_cast<WarningMemory*>(factory->instantiate("board:warn", nullptr, params)));
        factory->release();
        master.busPort.connectTo(memory->findPort("qfxbus"));
    }

    // Reads `bytes` (1 to 16) at `address` without a status buffer; the
    // bytes read land in `data`, the printed messages in `printed`.
    Tx_Result read(uint64_t address, uint32_t bytes) {
        // The filler makes untouched bytes visible: zeros found after a read must have been put
        // there by the component.
        std::memset(data, 0xEE, sizeof data);
        qfx::AccessDescriptor descriptor;
        // Turns a byte count into its logarithm: 4 gives 2 and 16 gives 4. The count must be a
        // power of two, as 12 would also give 2, and __builtin_ctz is undefined for 0.
        descriptor.size = __builtin_ctz(bytes);
        descriptor.data = data;
        return run([&](qfx::TransactionAttributes* a, qfx::RequestContext* c) {
            return generator->read(a, c, address, descriptor);
        });
    }
    Tx_Result write(uint64_t address, uint32_t value) {
        std::memcpy(data, &value, sizeof value);
        qfx::AccessDescriptor descriptor;
        descriptor.size = 2;
        descriptor.data = data;
        return run([&](qfx::TransactionAttributes* a, qfx::RequestContext* c) {
            return generator->write(a, c, address, descriptor);
        });
    }
    std::vector<uint8_t> bytes(uint32_t n) const { return {data, data + n}; }

    // Captures standard output around just one access. Each call replaces `printed`, so a test
    // must check it before the next access, and an access that prints nothing leaves it empty.
    template <typename Access>
    Tx_Result run(Access access) {
        qfx::TransactionAttributes attributes;
        qfx::RequestContext context;
        ::testing::internal::CaptureStdout();
        const Tx_Result result = access(&attributes, &context);
        printed = ::testing::internal::GetCapturedStdout();
        return result;
    }

    std::unique_ptr<WarningMemory> memory;
    qfx::BusMasterImpl master{"board:cpu.master", nullptr};
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator{
        master.createRandomContextTransactionGenerator()};
    uint8_t data[16] = {};
    std::string printed;
};

TEST(WarningMemory, HasAFourGibibyteSlaveOfEightByteBeats) {
    WarningBoard board(loom::Params{{"diagnostics", "4"}});
    const auto& children = board.memory->children().list();
    ASSERT_EQ(children.size(), 1u);
    const auto* slave = dynamic_cast<const qfx::BusSlave*>(children.front());
    ASSERT_NE(slave, nullptr);
    // The name given was "board:warn"; the hierarchical name of the child shows the colon as a
    // dot.
    EXPECT_EQ(slave->getHierarchicalName(), "board.warn.qfxbusslave");
    // The cast comes before the shift because shifting a 32-bit int by 32 is undefined.
    EXPECT_EQ(slave->size(), uint64_t{1} << 32);
    // Given as a logarithm: 1 << 3 = 8 bytes.
    EXPECT_EQ(slave->maxAccessWidth(), 3);
}

TEST(WarningMemory, DefaultsAnswerEveryAccessWithAWarning) {
    WarningBoard board(loom::Params{});
    EXPECT_EQ(board.read(0x1004, 4), Tx_Result::OK);
    EXPECT_EQ(board.bytes(4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // With no parameters given, the instance's warning text is empty and nothing stands between
    // the two colons. The first newline belongs to the message and the second is added when it is
    // printed.
    EXPECT_EQ(board.printed, "WARNING: : Read 4 bytes from 0x1004.\n\n");
    EXPECT_EQ(board.write(0x2000, 0x2a), Tx_Result::OK);
    EXPECT_EQ(board.printed, "WARNING: : Write 4 bytes 0x2a to 0x2000. Ignoring.\n\n");
}

TEST(WarningMemory, ReadsRepeatTheConstantAndAbortAsConfigured) {
    // The constant's bytes, lowest first, are 1 to 8, and the byte at an address is picked by the
    // address modulo 8. Address 9 gives index 1, hence 2; four bytes from address 6 take indices
    // 6, 7, 0 and 1, hence 7, 8, 1, 2.
    WarningBoard board({{"read_data", "0x0807060504030201"}, {"warn_on_reads", "false"}});
    EXPECT_EQ(board.read(9, 1), Tx_Result::OK);
    EXPECT_EQ(board.bytes(1), (std::vector<uint8_t>{2}));
    EXPECT_EQ(board.read(6, 4), Tx_Result::OK);
    EXPECT_EQ(board.bytes(4), (std::vector<uint8_t>{7, 8, 1, 2}));
    EXPECT_EQ(board.read(0x40, 16), Tx_Result::OK);
    EXPECT_EQ(board.bytes(16), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    // This speaks for the last read only, since each access replaces the captured text.
    EXPECT_EQ(board.printed, "");

    // Boolean parameters take "1" here as well as the word "false" above. Warnings stay on by
    // default, so an aborted access still prints its message.
    WarningBoard aborting({{"abort_on_reads", "1"}, {"abort_on_writes", "1"}, {"warning", "bus error"}});
    EXPECT_EQ(aborting.read(0x10, 4), Tx_Result::ABORT);
    EXPECT_EQ(aborting.printed, "WARNING: bus error: Read 4 bytes from 0x10, Aborting.\n\n");
    EXPECT_EQ(aborting.write(0x10, 1), Tx_Result::ABORT);
    EXPECT_EQ(aborting.printed, "WARNING: bus error: Write 4 bytes 0x1 to 0x10. Aborting.\n\n");
}

}  // namespace
}  // namespace WarningMemory_NS
