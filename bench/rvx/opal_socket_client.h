// A client instance of the Opal debug server for the socket benchmarks, and
// the program they share: requests are written with the WordJSON writer and
// carry the client's instId and a sequence number; answers are read as
// responses, or, from the loopback echo, as the requests they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/rvx/opal_socket_peer.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/msg/opal_outgoing_request.h"

namespace zrkbench {

// The program, started once for every benchmark that needs it, held stopped
// at time 0 until one runs it.
OpalProgram& startedProgram();

inline constexpr opal::r0main::OpalPreEncodedKey kPingMethod("instance_ping");
inline constexpr opal::r0main::OpalPreEncodedKey kPayload("payload");

// An "instance_ping" of the target carrying the payload.
void buildPing(opal::r0main::OpalOutgoingRequest& request, uint64_t target, uint64_t payload);

class SocketClient {
public:
    explicit SocketClient(uint16_t port) : socket_(port) {}

    // Gives the request this client's next id and sends it.
    void sendRequest(opal::r0main::OpalOutgoingRequest& request);
    // Sends words that hold one request again, under this client's next id.
    void resend(uint64_t* words, size_t count);
    void sendPing(uint64_t target, uint64_t payload);
    // The result of a success response; throws for an error response.
    opal::r0main::OpalWordJsonReader receiveResult();
    // Waits, reading nothing, until the program stops sending (OpalSocket::awaitStill).
    void awaitStill(std::chrono::milliseconds still) { socket_.awaitStill(still); }
    // The echoed payload of a ping answer, response or request.
    uint64_t receivePayload();
    void registerAs(const std::string& name);
    // Sends a function without arguments and waits for its success.
    opal::r0main::OpalWordJsonReader call(uint64_t target, const std::string& method);
    // The instId of the first instance whose name begins with the prefix;
    // 0 when there is none.
    uint64_t findInstance(const std::string& prefix);

private:
    OpalSocket socket_;
    uint64_t callerBase_ = 0;
    uint32_t sequence_ = 0;
};

// A client of the started program registered as `name`, connected on first
// use and kept for the process's life: Google Benchmark runs a benchmark
// several times, and each run then measures a debugger that keeps its
// connection, not what the program does once another run's connection
// closed (its spares given back, its heap trimmed).
SocketClient& keptClient(const std::string& name);

}  // namespace zrkbench
