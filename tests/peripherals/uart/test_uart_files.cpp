// The UART's files and shutdown in simulated time (one simulation per test
// case): the output file and standard output, the input file with its
// prompt waits and its hand-over to the terminal, files that cannot be
// opened, and runs that end on an end-of-transmission character or on a
// shutdown text.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/peripherals/rig/script_check.h"
#include "tests/peripherals/uart/temp_files.h"
#include "tests/peripherals/uart/uart_bench.h"

namespace {

using namespace uart_test;

constexpr uint32_t TX_RX_EN = 0x3;

void send(UartBench& uart, const std::string& text) {
    for (char c : text) {
        uart.write(std::string("send ") + c, DATA, static_cast<unsigned char>(c));
        waitFor(kPeriodUs);
    }
}

// Starts the bench, runs `script` from time 0, then the simulation for at
// most `limitUs`; true when the run ended before that.
bool runEndsEarly(UartBench& uart, const std::function<void()>& script, double limitUs) {
    uart.start();
    zrk_test::atStart(script);
    zrk_test::runFor(sc_core::sc_time(limitUs, sc_core::SC_US));
    return sc_core::sc_time_stamp() < sc_core::sc_time(limitUs, sc_core::SC_US);
}

TEST(UartFiles, OutputFileHoldsEveryCharacterWithNulSpelledOut) {
    const std::string out = tempPath("out");
    UartBench uart({{"out_file", out}});
    EXPECT_FALSE(runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, std::string("a\0b", 3));
        },
        50));
    uart.dut.drive().terminate();
    EXPECT_EQ(contentOf(out), "a<NUL>b");
    EXPECT_EQ(uart.terminal.received.at(1).second, 0u) << "the terminal gets the character 0";
}

TEST(UartFiles, DashWritesToStandardOutputWhichStaysOpen) {
    UartBench uart({{"out_file", "-"}, {"unbuffered_output", "true"}});
    testing::internal::CaptureStdout();
    runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, "hello\n");
        },
        60);
    uart.dut.drive().terminate();
    std::printf("after terminate\n");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("hello\nafter terminate\n"), std::string::npos) << printed;
}

TEST(UartFiles, FilesThatCannotBeOpenedAreReportedAndLeftOut) {
    const std::string dir = tempPath("missing") + "/none";
    UartBench uart({{"out_file", dir + ".out"}, {"in_file", dir + ".in"}});
    runEndsEarly(
        uart,
        [&] {
            uart.terminal.type("t");
            uart.write("transmit and receive", CTRL, TX_RX_EN);
            send(uart, "x");
            uart.expect("from the terminal", DATA, 't');
        },
        30);
    EXPECT_EQ(
        uart.messages.lines,
        (std::vector<std::string>{
            "-1 uart: could not open output file <" + dir + ".out> for writing: No such file or directory\n",
            "-1 uart: could not open input file <" + dir + ".in> for reading: No such file or directory\n"}));
    EXPECT_EQ(uart.terminal.text(), "x");
}

// A socket where the output file belongs and a folder where the input file
// belongs are refused at once with the open's messages and what the file
// is; names are shown escaped.
TEST(UartFiles, ASocketOrAFolderIsNoFile) {
    const std::string folder = tempPath("in\x1b[2J");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string socketPath = tempPath("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    UartBench uart({{"out_file", socketPath}, {"in_file", folder}});
    runEndsEarly(
        uart, [] {}, 10);
    ::close(listening);
    EXPECT_EQ(uart.messages.lines,
              (std::vector<std::string>{
                  "-1 uart: could not open output file <" + socketPath + "> for writing: it is a socket\n",
                  "-1 uart: could not open input file <" + tempPath("in\\x1b[2J") +
                      "> for reading: it is a directory\n"}));
}

// A device opens as any output file does; that it takes no byte is an error
// of the write, once, and the output file is dropped.
TEST(UartFiles, ADeviceIsTakenAndItsFailedWriteReported) {
    UartBench uart({{"out_file", "/dev/full"}, {"unbuffered_output", "true"}});
    runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, "ab");
        },
        40);
    EXPECT_EQ(uart.messages.lines,
              (std::vector<std::string>{
                  "-1 uart: could not write to output file </dev/full>: No space left on device\n"}));
    EXPECT_EQ(uart.terminal.text(), "ab");
}

// A write that fails (here the file-size limit stands in for a full disk) is
// an error, once, and the output file is dropped.
TEST(UartFiles, AFailedWriteIsReportedOnce) {
    const std::string out = tempPath("limited");
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2, 2};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    UartBench uart({{"out_file", out}, {"unbuffered_output", "true"}});
    runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, "abcd");
        },
        80);
    EXPECT_EQ(contentOf(out), "ab");
    EXPECT_EQ(uart.messages.lines, (std::vector<std::string>{"-1 uart: could not write to output file <" +
                                                             out + ">: File too large\n"}));
}

// Each character received, with the period in which it arrived.
struct Arrival {
    int period;
    char c;
    bool operator==(const Arrival& other) const { return period == other.period && c == other.c; }
};

std::ostream& operator<<(std::ostream& out, const Arrival& a) {
    return out << "(" << a.period << ", " << static_cast<int>(a.c) << ")";
}

uint32_t readWord(UartBench& uart, uint64_t offset) {
    std::vector<uint8_t> bytes;
    if (uart.cpu.read({offset}, bytes) != qfx::Tx_Result::OK || bytes.size() != 4)
        periph_rig::fail("read", "refused");
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

TEST(UartFiles, InputFileWaitsForItsPromptThenHandsOverToTheTerminal) {
    const std::string in = writeFile("in", "ab\n##  WaitForPrompt ok\n\nc");
    UartBench uart({{"in_file", in}});
    std::vector<Arrival> arrivals;
    uint32_t askedBy10 = 0;
    runEndsEarly(
        uart,
        [&] {
            uart.terminal.type("t");
            uart.write("transmit and receive", CTRL, TX_RX_EN);
            for (int period = 1; period <= 12; ++period) {
                waitFor(kPeriodUs * period + 1 - sc_core::sc_time_stamp().to_seconds() * 1e6);
                if (readWord(uart, STATE) & 0x2)
                    arrivals.push_back({period, static_cast<char>(readWord(uart, DATA))});
                // The prompt leaves in periods 7 and 8.
                if (period == 6) uart.write("o", DATA, 'o');
                if (period == 7) uart.write("k", DATA, 'k');
                if (period == 10) askedBy10 = uart.terminal.asked;
            }
        },
        100);
    EXPECT_EQ(arrivals, (std::vector<Arrival>{{1, 'a'}, {2, 'b'}, {3, '\n'}, {8, 'c'}, {10, 't'}}));
    EXPECT_EQ(askedBy10, 1u) << "only once the file has ended";
}

struct ShutdownCase {
    const char* name;
    loom::Params params;
    const char* sent;
    // The output when the run ends; empty when it must not end.
    const char* output;
};

const ShutdownCase kShutdownCases[] = {
    {"EndOfTransmission", {{"shutdown_on_eot", "true"}}, "hi\x04zz", "hi\x04"},
    {"EndOfTransmissionIgnoredByDefault", {}, "hi\x04zz", ""},
    {"Tag", {{"shutdown_tag", "END"}}, "the END of it", "the END"},
    {"TagAfterAFalseStart", {{"shutdown_tag", "END"}}, "ENENDxx", "ENEND"},
    {"TagNotSent", {{"shutdown_tag", "END"}}, "ENxDxEN", ""},
};

class UartShutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(UartShutdown, TheRunEndsAfterTheCharacterReachedTerminalAndFile) {
    const ShutdownCase& c = GetParam();
    loom::Params params = c.params;
    params["out_file"] = tempPath("shutdown");
    UartBench uart(params);
    // What the terminal, the file and the transmit interrupt had seen when
    // the shutdown was asked for.
    std::string terminalThen, fileThen;
    size_t interruptsThen = 0;
    uart.system.onShutdown = [&] {
        terminalThen = uart.terminal.text();
        fileThen = contentOf(params["out_file"]);
        interruptsThen = uart.line(TX).changes.size();
    };
    const bool ends = *c.output != '\0';
    EXPECT_EQ(runEndsEarly(
                  uart,
                  [&] {
                      uart.write("transmit with interrupt", CTRL, 0x5);
                      send(uart, c.sent);
                  },
                  200),
              ends);
    EXPECT_EQ(uart.system.shutdowns, ends ? 1u : 0u);
    if (!ends) return;
    EXPECT_EQ(terminalThen, c.output);
    EXPECT_EQ(fileThen, c.output) << "flushed before the shutdown";
    EXPECT_EQ(interruptsThen, std::string(c.output).size() - 1)
        << "the last character's interrupt comes after";
}

INSTANTIATE_TEST_SUITE_P(Uart, UartShutdown, ::testing::ValuesIn(kShutdownCases),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) { return info.param.name; });

TEST(UartFiles, WithoutATerminalTheFileAloneEndsTheRun) {
    const std::string out = tempPath("alone");
    UartBench uart({{"out_file", out}, {"shutdown_tag", "done"}}, false);
    EXPECT_TRUE(runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, "all done.");
        },
        200));
    EXPECT_EQ(contentOf(out), "all done");
}

TEST(UartFiles, ATagWrittenByTheDebuggerStartsItsMatchAgain) {
    UartBench uart(loom::Params{{"shutdown_tag", "ABC"}});
    bool writeSeen = false;
    EXPECT_TRUE(runEndsEarly(
        uart,
        [&] {
            uart.write("transmit", CTRL, 0x1);
            send(uart, "AB");
            writeSeen = uart.dut.debugView().writeTextParameter("shutdown_tag", "ABC") == quorix::QEDI_RET_OK;
            send(uart, "CABC");
            send(uart, "zz");
        },
        200));
    EXPECT_TRUE(writeSeen);
    EXPECT_EQ(uart.system.shutdowns, 1u);
    EXPECT_EQ(uart.terminal.text(), "ABCABC");
}

}  // namespace
