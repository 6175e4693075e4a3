// One exchange cycle with the connected client.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "hostio/terminal/socket_io.h"

namespace {

// Half a millisecond, in nanoseconds. The wait in poll() does not include wake_, so this also
// bounds how long it can delay a stop.
constexpr timespec kCycleWait{0, 500 * 1000};
constexpr short kClientFailure = POLLPRI | POLLERR | POLLHUP | POLLNVAL;

}  // namespace

void SocketIO::poll() {
    const int client = client_;
    pollfd waits[2] = {{client, POLLPRI, 0}, {listener_, POLLIN, 0}};
    // With a full ring readability is not asked for: the bytes stay in the socket and TCP slows
    // the client down. It also keeps recv from being called with length 0, whose result 0 would
    // pass for a closed connection.
    if (receive_.free() > 0) waits[0].events |= POLLIN;
    if (!transmit_.empty()) waits[0].events |= POLLOUT;
    // Without a listener only the first entry is polled, and waits[1].revents keeps its initial 0.
    const nfds_t count = listener_ >= 0 ? 2 : 1;
    int ready;
    do {
        ready = ppoll(waits, count, &kCycleWait, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return;

    const short events = waits[0].revents;
    if (events & kClientFailure) {
        disconnect();
        acceptWait();
        return;
    }
    if (events & POLLIN) {
        receiveFromClient(client);
        if (!isConnected()) return;
    }
    if (events & POLLOUT) sendToClient(client);
    // A new client takes the place of the present one, which is disconnected before the waiting
    // one is accepted.
    if (waits[1].revents & POLLIN) {
        disconnect();
        acceptWait();
    }
}

void SocketIO::receiveFromClient(int client) {
    uint8_t buffer[kChunkBytes];
    const ssize_t received = recv(client, buffer, std::min(receive_.free(), kChunkBytes), 0);
    if (received == 0) {
        disconnect();
        acceptWait();
    } else if (received > 0) {
        receive_.write(buffer, handler().onReceive(buffer, static_cast<uint32_t>(received)));
    }
}

void SocketIO::sendToClient(int client) {
    uint8_t buffer[kChunkBytes];
    const TransmitRing::Peeked peeked = transmit_.peek(buffer, kChunkBytes);
    const uint32_t length = handler().onTransmit(buffer, peeked.count);
    // A slow client must not hold the thread: what does not fit stays queued.
    const ssize_t sent = send(client, buffer, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A short send consumes only its part: with 4096 bytes peeked, 1000 sent and none dropped
    // meanwhile, 3096 stay queued.
    if (sent > 0) transmit_.consumeSent(static_cast<uint32_t>(sent), peeked);
}
