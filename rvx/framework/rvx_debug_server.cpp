/*
 * Reads a debugger's answer time from the environment and wraps the Opal server of a run.
 * Construction either leaves a listening server behind or ends the process, so close() uses the
 * pointer without a check.
 */
#include "rvx/framework/rvx_debug_server.h"

#include "runtime/environment.h"
#include "runtime/process_exit.h"
#include "runtime/text/shown_text.h"
#include "rvx/opal/rvx_opal_server.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace rvx {

std::optional<std::chrono::milliseconds> rvx_answer_time_from_environment() {
    constexpr const char* kVariable = "GLW_RVX_OPAL_ANSWER_MS";
    std::string text;
    if (!GLWEnvironmentVariables::try_get_env(kVariable, text, true)) return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool whole = !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
    // Digits past the longest time add nothing: the value saturates.
    const auto longest = static_cast<uint64_t>(kLongestAnswerTime.count());
    uint64_t ms = 0;
    // Before each step ms is below 10^12, so ten times it plus a digit stays far within 64 bits.
    // "1500" builds up as 1, 15, 150, 1500.
    for (size_t at = 0; whole && at < text.size() && ms < longest; ++at)
        ms = ms * 10 + static_cast<uint64_t>(text[at] - '0');
    // "-5" and "1.5" end here because they are not digits alone, "000" because it comes to 0.
    if (!whole || ms == 0)
        throw std::runtime_error(std::string(kVariable) +
                                 " must be a whole number of milliseconds from 1, not " + glr::quoted(text));
    // The last digit can carry the value past the limit: 9999999999999 is read whole, then cut to
    // 1000000000000.
    return std::min(std::chrono::milliseconds(static_cast<int64_t>(ms)), kLongestAnswerTime);
}

rvx_debug_server::rvx_debug_server(OpalRouter& router, const rvx_debug_server_settings& settings) {
    try {
        OpalServerLimits limits;
        if (settings.answer) limits.answer = *settings.answer;
        server_ = std::make_unique<OpalServer>(router, settings.address, settings.port, limits);
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << "error: " << failure.what() << std::endl;
        exitProcess(1);
    }
    std::cout << "Opal debug server listening on " << server_->endpoint() << "\n";
    if (server_->acceptsOtherHosts())
        std::cout
            << "WARNING: Opal debug server accepts connections from other hosts without authentication\n";
    std::cout.flush();
}

// Defined here because unique_ptr needs the complete OpalServer to delete it, and the header only
// declares that class.
rvx_debug_server::~rvx_debug_server() = default;

void rvx_debug_server::close() {
    server_->close();
}

}  // namespace rvx
