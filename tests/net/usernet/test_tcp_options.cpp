// The TCP options of the back-end's option list and the size reader.
#include <gtest/gtest.h>

#include "net/usernet/option_list.h"
#include "net/usernet/tcp_options.h"

namespace {

using UserNetProxy::tcp_settings;

// Checks how option text becomes TCP settings, first for single sizes and then for whole option
// lists. Sizes go straight to parse_size, where 0 stands for text that gives no usable number as
// well as for a real zero. Option lists pass through parseUserNetOptions into apply_tcp_options,
// which changes a settings object that starts from the defaults. A refused value therefore shows
// up as an unchanged default.
struct TcpSizeCase {
    const char* text;
    uint32_t size;
};

TEST(UserNetTcpOptions, SizesReadWithSuffixesAndRefuseOverflow) {
    // The limit is what fits in 32 bits after scaling: 4194303k is 4294966272 and passes, while
    // 4194304k is exactly 2^32 and gives 0, as 4g does. Leading blanks and trailing text such as
    // the x in 12x don't matter.
    const TcpSizeCase cases[] = {
        {"", 0},
        {"100", 100},
        {"64k", 65536},
        {"2m", 2097152},
        {"1g", 1073741824},
        {"3g", 3221225472u},
        {"4g", 0},
        {"0", 0},
        {"-3", 0},
        {"abc", 0},
        {" 12", 12},
        {"12x", 12},
        {"k", 0},
        {"2147483647", 2147483647},
        {"4194304k", 0},
        {"4194303k", 4294966272u},
    };
    for (const TcpSizeCase& c : cases)
        EXPECT_EQ(UserNetProxy::parse_size(c.text), c.size) << '"' << c.text << '"';
}

struct TcpOptionCase {
    const char* text;
    tcp_settings expected;
};

// Builds an expected value from the defaults plus one change, so a case names just the field its
// key should touch. The lambdas must stay captureless to convert to the plain function pointer.
tcp_settings settingsWith(void (*change)(tcp_settings&)) {
    tcp_settings s;
    change(s);
    return s;
}

TEST(UserNetTcpOptions, EachKeySetsItsFieldAndTheLaterPairWins) {
    // Buffer sizes are held between bounds here, so 100 becomes 256 and 1g becomes 536870912, but
    // recv_limit keeps 100 as given. A later tcp.dack=on also undoes an earlier delay of 5. Keys
    // ignore case, a colon separates as well as an equals sign, and unknown keys are passed over.
    const TcpOptionCase cases[] = {
        {"tcp.recv_buffer=64k", settingsWith([](tcp_settings& s) { s.receive_buffer_size = 65536; })},
        {"tcp.recv_buffer=100", settingsWith([](tcp_settings& s) { s.receive_buffer_size = 256; })},
        {"tcp.recv_buffer=0", {}},
        {"tcp.send_buffer=1g", settingsWith([](tcp_settings& s) { s.send_buffer_size = 536870912; })},
        {"tcp.send_buffer=4g", {}},
        {"tcp.recv_limit=3g", settingsWith([](tcp_settings& s) { s.receive_limit = 3221225472u; })},
        {"tcp.recv_limit=100", settingsWith([](tcp_settings& s) { s.receive_limit = 100; })},
        {"tcp.dack=off", settingsWith([](tcp_settings& s) { s.delayed_ack_enabled = false; })},
        {"tcp.dack=0", settingsWith([](tcp_settings& s) { s.delayed_ack_enabled = false; })},
        {"tcp.dack=5", settingsWith([](tcp_settings& s) { s.delayed_ack_delay = 5; })},
        {"tcp.dack=5,tcp.dack=on", {}},
        {"tcp.dack=f,tcp.dack=t", {}},
        {"tcp.dack=-3", {}},
        {"tcp.dack=abc", {}},
        {"tcp.dack", {}},
        {"tcp.forward_wait=0", {}},
        {"tcp.forward_wait=20ms", settingsWith([](tcp_settings& s) { s.forward_wait = 20; })},
        {"TCP.RECV_BUFFER=64K", settingsWith([](tcp_settings& s) { s.receive_buffer_size = 65536; })},
        {"tcp.recv_buffer=64k,tcp.recv_buffer=1k",
         settingsWith([](tcp_settings& s) { s.receive_buffer_size = 1024; })},
        {"tcp.other=5,tcp.send_buffer:600000000",
         settingsWith([](tcp_settings& s) { s.send_buffer_size = 536870912; })},
    };
    for (const TcpOptionCase& c : cases) {
        tcp_settings s;
        UserNetProxy::apply_tcp_options(s, parseUserNetOptions(c.text));
        // Comparing the other fields too shows that a key leaves them alone.
        EXPECT_EQ(s.receive_buffer_size, c.expected.receive_buffer_size) << c.text;
        EXPECT_EQ(s.send_buffer_size, c.expected.send_buffer_size) << c.text;
        EXPECT_EQ(s.receive_limit, c.expected.receive_limit) << c.text;
        EXPECT_EQ(s.delayed_ack_enabled, c.expected.delayed_ack_enabled) << c.text;
        EXPECT_EQ(s.delayed_ack_delay, c.expected.delayed_ack_delay) << c.text;
        EXPECT_EQ(s.forward_wait, c.expected.forward_wait) << c.text;
    }
}

}  // namespace
