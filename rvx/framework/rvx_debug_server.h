// The export layer's Opal debug server for one run: it listens once the tree
// is built and its instances are registered, and closes its connections at
// the end of the run, after the in-process instances have had their last
// messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rvx {

class OpalRouter;
class OpalServer;

struct rvx_debug_server_settings {
    uint16_t port = 7100;
    std::string address = "127.0.0.1";
    // How long a debugger has to answer the program's requests; the
    // server's default when unset.
    std::optional<std::chrono::milliseconds> answer;
};

// The longest time a debugger may be given to answer: larger values are
// taken as this (about 31 years), which the clocks add without overflow.
constexpr std::chrono::milliseconds kLongestAnswerTime{1000000000000};

// The time GLW_RVX_OPAL_ANSWER_MS sets, when it is set: a whole number of
// milliseconds from 1 (digits alone), at most kLongestAnswerTime. Any other
// value throws std::runtime_error with one line naming it.
std::optional<std::chrono::milliseconds> rvx_answer_time_from_environment();

class rvx_debug_server {
public:
    // Listens and prints "Opal debug server listening on <address>:<port>" on
    // standard output (and a warning when other hosts may connect). A bad
    // address or a port in use prints one "error: ..." line and ends the
    // process with status 1.
    rvx_debug_server(OpalRouter& router, const rvx_debug_server_settings& settings);
    ~rvx_debug_server();
    rvx_debug_server(const rvx_debug_server&) = delete;
    rvx_debug_server& operator=(const rvx_debug_server&) = delete;

    // Writes what the connections still owe and closes them.
    void close();

private:
    std::unique_ptr<OpalServer> server_;
};

}  // namespace rvx
