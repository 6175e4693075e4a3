// The register map of a global exclusive monitor with two monitors, built
// with the register-map builder and read as a debugger reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debug/qedi/qedi_interface.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

// Counts the component's register numbers. The two fields take ids as well but no number, so a
// monitor covers 5 numbers and 7 ids: monitor 1 has numbers 5 to 9 and ids 7 to 13.
constexpr uint32_t kRegistersPerMonitor = 5;

// Registers 5i .. 5i+4 of monitor i; the component's values are kept by
// register number and every access is logged.
class ExclusiveMonitorInterface : public glr::QEDIInterface {
public:
    explicit ExclusiveMonitorInterface(uint32_t monitors) : QEDIInterface("top.exclusive_monitor", nullptr) {
        for (uint32_t i = 0; i < monitors; ++i) {
            // The new name starts a group per monitor. The bindings name the base class functions,
            // but these are virtual, so a call through them still reaches the overrides below.
            setRegisterAccessors(
                "GLOBAL_MONITOR_" + std::to_string(i),
                glr::QEDIRegisterReadAccess::bind<&QEDIInterface::registerReadAccess>(this),
                glr::QEDIRegisterWriteAccess::bind<&QEDIInterface::registerWriteAccess>(this), 0);
            const uint32_t first = kRegistersPerMonitor * i;
            addRegister("GLOBAL_MONITOR_MASTER_ID", first, 64, "Global monitor master id", 1, 0, 0, -1);
            addRegister("GLOBAL_MONITOR_STATE", first + 1, 1, "Global monitor state", 1, 0, 0, -1);
            // A field attaches to the register added last, so this call must stay directly after
            // GLOBAL_MONITOR_STATE; the same holds for NS and the secure state below.
            addRegisterField("STATE", 0, 1, "Global monitor state", "Open,Exclusive", 0);
            addRegister("GLOBAL_MONITOR_ADDRESS", first + 2, 64, "Global monitor address", 1, 0, 0, -1);
            addRegister("GLOBAL_MONITOR_SECURE_STATE", first + 3, 1, "Global monitor Secure state", 1, 0, 0,
                        -1);
            addRegisterField("NS", 0, 1, "Global monitor secure state", "Secure,Non Secure", 0);
            addRegister("GLOBAL_MONITOR_EXTENT", first + 4, 11, "Global monitor extent in bytes", 1, 0, 0,
                        -1);
        }
    }

    // Copies eight bytes even for the one-bit registers, so the buffer must hold that many; a
    // number without a value reads as 0.
    AccessFuncResult registerReadAccess(uint32_t number, uint8_t* out, bool) override {
        calls.push_back("read " + std::to_string(number));
        std::memcpy(out, &values[number], sizeof(uint64_t));
        return 0;
    }
    // Logs the call and drops the value, which is enough for a test that expects no write to
    // arrive.
    AccessFuncResult registerWriteAccess(uint32_t number, const uint8_t*, bool) override {
        calls.push_back("write " + std::to_string(number));
        return 0;
    }

    std::map<uint32_t, uint64_t> values;
    std::vector<std::string> calls;
};

class QEDIInterfaceMonitor : public testing::Test {
protected:
    ExclusiveMonitorInterface qedi{2};
};

TEST_F(QEDIInterfaceMonitor, ListsOneGroupPerMonitorWithItsRegistersAndFields) {
    EXPECT_EQ(regtest::groupNames(qedi), (std::vector<std::string>{"GLOBAL_MONITOR_0", "GLOBAL_MONITOR_1"}));
    EXPECT_EQ(regtest::mapEntries(qedi, 1),
              (std::vector<std::string>{"GLOBAL_MONITOR_MASTER_ID=7", "GLOBAL_MONITOR_STATE=8", "STATE=9",
                                        "GLOBAL_MONITOR_ADDRESS=10", "GLOBAL_MONITOR_SECURE_STATE=11",
                                        "NS=12", "GLOBAL_MONITOR_EXTENT=13"}));
    EXPECT_EQ(regtest::subRegisters(qedi, 8), (std::vector<uint32_t>{9}));
    EXPECT_EQ(regtest::subRegisters(qedi, 11), (std::vector<uint32_t>{12}));

    // Asks group 1 for seven entries from its first, so infos[0] is id 7.
    std::vector<quorix::QEDIRegisterInfo_t> infos(7);
    uint32_t listed = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterMap(1, 0, 7, &listed, infos.data()), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 7u);
    const uint32_t widths[] = {64, 1, 1, 64, 1, 1, 11};
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(infos[i].name);
        EXPECT_EQ(infos[i].bitsWide, widths[i]);
        EXPECT_EQ(infos[i].dwarfIndex, 0xFFFFFFFFu);
    }
    EXPECT_EQ(infos[0].accessMode, 1u);
    EXPECT_STREQ(infos[0].description, "Global monitor master id");
    struct Field {
        const quorix::QEDIRegisterInfo_t& info;
        std::vector<std::string> names;
    };
    // Positions 2 and 5 in the group are STATE, id 9, and NS, id 12.
    for (const Field& field :
         {Field{infos[2], {"Open", "Exclusive"}}, Field{infos[5], {"Secure", "Non Secure"}}}) {
        SCOPED_TRACE(field.info.name);
        EXPECT_EQ(field.info.display, quorix::QEDI_DISPLAY_SYMBOLS);
        const auto* texts = static_cast<const char* const*>(field.info.symbols);
        EXPECT_EQ(std::vector<std::string>(texts, texts + field.info.symbolCount), field.names);
    }
}

TEST_F(QEDIInterfaceMonitor, ReadsReachTheComponentWithItsNumbersAndWritesAreRefused) {
    // Values for numbers 5 to 9 in order: master id, state, address, secure state, extent. Monitor
    // 0 is left without values and would read as zeros, so a wrong group offset would show.
    const uint64_t second[] = {0x42, 1, 0x8000'1040, 1, 64};
    for (uint32_t k = 0; k < kRegistersPerMonitor; ++k) qedi.values[kRegistersPerMonitor + k] = second[k];

    std::vector<quorix::QEDIRegisterValue_t> records;
    for (uint32_t id = 7; id <= 13; ++id) records.push_back(regtest::valueRecord(id));
    uint32_t done = 0;
    ASSERT_EQ(qedi.QEDIRegisterRead(7, records.data(), &done, 1), quorix::QEDI_RET_OK);
    ASSERT_EQ(done, 7u);
    // Seven results from five registers: each field repeats its register, whose single bit is the
    // whole field.
    const uint64_t expected[] = {0x42, 1, 1, 0x8000'1040, 1, 1, 64};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(regtest::chunkWords(records[i])[0], expected[i]) << i;
    // Numbers 6 and 8 come twice because the register and its field are read separately, without
    // reusing the first result.
    EXPECT_EQ(qedi.calls, (std::vector<std::string>{"read 5", "read 6", "read 6", "read 7", "read 8",
                                                    "read 8", "read 9"}));

    // Id 10 is the address register, listed with access mode 1. The write is refused before the
    // component is asked, so the log stays at the seven calls of the read and done goes back to 0.
    const quorix::QEDIRegisterValue_t write = regtest::valueRecord(10, 0, 0x9000);
    EXPECT_EQ(qedi.QEDIRegisterWrite(1, &write, &done, 1), quorix::QEDI_RET_ACCESS_DENIED);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(qedi.calls.size(), 7u);
}

}  // namespace
