// The tunable fields of a TCP connection and how the back-end's option
// list sets them. A field left at 0 (or at its initial value) takes the
// connection's default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UserNetProxy {

struct tcp_settings {
    static constexpr uint64_t kDelayedAckMilliseconds = 18;
    static constexpr uint64_t kForwardWaitMilliseconds = 8;

    uint32_t receive_buffer_size = 0;
    uint32_t send_buffer_size = 0;
    uint32_t receive_limit = 0;
    bool delayed_ack_enabled = true;
    uint64_t delayed_ack_delay = kDelayedAckMilliseconds;
    uint64_t forward_wait = kForwardWaitMilliseconds;
};

// A size with an optional k, m or g suffix; 0 when the text gives no
// positive size that fits in 32 bits.
uint32_t parse_size(const std::string& text);

// The "tcp.*" pairs of `options` (key and value alternating) in order, a
// later pair overriding an earlier one; other keys are ignored.
void apply_tcp_options(tcp_settings& settings, const std::vector<std::string>& options);

}  // namespace UserNetProxy
