// A line of the debug server that a flood of connections would repeat (a
// connection refused or closed for the same reason): the first is printed at
// once, later ones at most once per interval, as one line with their count.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace rvx {

class OpalServerNotice {
public:
    using Clock = std::chrono::steady_clock;

    // What is done to the connections, as a line begins, before the peer
    // and before the count.
    struct Wording {
        std::string doing;
        std::string done;
    };

    // reason: why, as the line ends.
    OpalServerNotice(std::string reason, Clock::duration interval,
                     Wording wording = {"closing connection from", "closed"});

    // A connection closed for the reason: "Opal debug server: closing
    // connection from <peer>: <reason>" when no line was printed within the
    // interval, else counted.
    void closed(Clock::time_point now, const std::string& peer);
    // Once the interval since the last line is over, the count as "Opal debug
    // server: closed <n> more connection(s): <reason>".
    void flush(Clock::time_point now);
    // When flush has a line to print; Clock::time_point::max() for none.
    Clock::time_point due() const;

private:
    void print(Clock::time_point now, const std::string& line);

    const std::string reason_;
    const Clock::duration interval_;
    const Wording wording_;
    bool printed_ = false;
    Clock::time_point lastLine_;
    // Closed since the last line; only after a first line.
    size_t counted_ = 0;
};

// "10 s", "1.5 s", "200 ms": a limit as its lines name it.
std::string durationText(std::chrono::milliseconds duration);
// "256 MiB", "64 KiB", "1000 bytes": a size as its lines name it.
std::string bytesText(size_t bytes);

}  // namespace rvx
