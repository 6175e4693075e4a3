/*
 * Turns the back-end's text option list into the numeric settings of a TCP connection. Keys and
 * values are taken in pairs; sizes go through a suffix-aware parser and, for the two buffers, a
 * clamp, while times are read as plain integers. Bad text raises no error: a size that cannot be
 * read becomes 0, which selects the default, and an unreadable time leaves the earlier value in
 * place.
 */
#include "net/usernet/tcp_options.h"

#include <array>
#include <sstream>

namespace UserNetProxy {

namespace {

constexpr uint32_t kSmallestBuffer = 256;
constexpr uint32_t kLargestBuffer = 0x20000000;

// Read as a stream reads a signed 32-bit number: blanks skipped, reading
// stops at the first character that cannot continue it, 0 without one.
int32_t leading_integer(const std::string& text) {
    std::istringstream stream(text);
    int32_t value = 0;
    stream >> value;
    return value;
}

// 0 has to pass unclamped because it selects the connection's default. Otherwise 100 becomes 256,
// and 1g comes down to 0x20000000.
uint32_t clamp_buffer(uint32_t size) {
    if (size == 0) return 0;
    if (size < kSmallestBuffer) return kSmallestBuffer;
    return size > kLargestBuffer ? kLargestBuffer : size;
}

template <std::size_t N>
bool is_one_of(const std::string& text, const std::array<const char*, N>& words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

// The words are tried first, so "0" means off, while "1" is not a word and gives a delay of 1 ms.
// Switching on by word also restores the 18 ms default.
void apply_delayed_ack(tcp_settings& settings, const std::string& value) {
    static constexpr std::array<const char*, 4> kOff = {"false", "f", "off", "0"};
    static constexpr std::array<const char*, 3> kOn = {"true", "t", "on"};
    if (is_one_of(value, kOff)) {
        settings.delayed_ack_enabled = false;
    } else if (is_one_of(value, kOn)) {
        settings.delayed_ack_enabled = true;
        settings.delayed_ack_delay = tcp_settings::kDelayedAckMilliseconds;
    } else if (const int32_t delay = leading_integer(value); delay > 0) {
        settings.delayed_ack_enabled = true;
        settings.delayed_ack_delay = static_cast<uint64_t>(delay);
    }
}

}  // namespace

uint32_t parse_size(const std::string& text) {
    if (text.empty()) return 0;
    unsigned shift = 0;
    switch (text.back()) {
        case 'k':
            shift = 10;
            break;
        case 'm':
            shift = 20;
            break;
        case 'g':
            shift = 30;
            break;
        default:
            break;
    }
    const int32_t number = leading_integer(shift == 0 ? text : text.substr(0, text.size() - 1));
    if (number <= 0) return 0;
    const auto value = static_cast<uint32_t>(number);
    const uint32_t shifted = value << shift;
    // Shifting back reveals lost high bits: 3g fits as 3221225472, but 4g shifts to 0, which does
    // not come back as 4.
    return shifted >> shift == value ? shifted : 0;
}

void apply_tcp_options(tcp_settings& settings, const std::vector<std::string>& options) {
    // The bound i + 1 leaves out a last key that has no value.
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
        const std::string& key = options[i];
        const std::string& value = options[i + 1];
        if (key == "tcp.recv_buffer") {
            settings.receive_buffer_size = clamp_buffer(parse_size(value));
        } else if (key == "tcp.send_buffer") {
            settings.send_buffer_size = clamp_buffer(parse_size(value));
        } else if (key == "tcp.recv_limit") {
            settings.receive_limit = parse_size(value);
        } else if (key == "tcp.dack") {
            apply_delayed_ack(settings, value);
        } else if (key == "tcp.forward_wait") {
            if (const int32_t wait = leading_integer(value); wait > 0)
                settings.forward_wait = static_cast<uint64_t>(wait);
        }
    }
}

}  // namespace UserNetProxy
