/*
 * Runs one terminal's connection loop: until a stop, run() exchanges data with the connected
 * client, waits for a client on the open listener, or searches for a port. client_ steers the
 * choice: acceptWait() sets it, and disconnect() puts it back to -1, which sends the loop back to
 * accepting. stop() acts through two members, the stop_ flag that ends the loop and the wake_
 * descriptor that cuts its waits short.
 */
#include "hostio/terminal/socket_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

void SocketIO::EventHandler::onConnect(int) {}

void SocketIO::EventHandler::onDisconnect() {}

uint32_t SocketIO::EventHandler::onReceive(uint8_t*, uint32_t length) {
    return length;
}

uint32_t SocketIO::EventHandler::onTransmit(uint8_t*, uint32_t length) {
    return length;
}

SocketIO::SocketIO(std::string name, uint32_t ringSize)
    : name_(std::move(name)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      receive_(ringSize),
      transmit_(ringSize) {
    listenAddress_.s_addr = htonl(INADDR_LOOPBACK);
}

SocketIO::~SocketIO() {
    closeAll();
    if (wake_ >= 0) close(wake_);
}

void SocketIO::stop() {
    // The flag is set before the write, so that a thread woken by the write already sees it.
    stop_ = true;
    const uint64_t one = 1;
    if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
        // The counter is already non-zero: the waits wake all the same.
    }
}

bool SocketIO::waitReadable(int descriptor, int milliseconds) {
    pollfd waiting[2] = {{descriptor, POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready;
    do {
        // After a stop the timeout is 0, so the answer tells only what is readable at that moment.
        // An interrupted wait starts again with the full time.
        ready = ::poll(waiting, 2, stop_ ? 0 : milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (waiting[0].revents & POLLIN);
}

void SocketIO::setEventHandler(EventHandler* handler) {
    // Null maps to the built-in member, so handler() can dereference the pointer without a check.
    handler_ = handler ? handler : &defaultHandler_;
}

void SocketIO::run() {
    while (!stop_) {
        if (isConnected()) {
            poll();
        } else if (listener_ >= 0) {
            acceptWait();
        } else if (findPort() != kListening) {
            pauseBeforeSearch();
        }
    }
    if (listener_ >= 0) {
        shutdown(listener_, SHUT_RDWR);
        acceptWait();
    }
    closeAll();
}

void SocketIO::pauseBeforeSearch() {
    pollfd waiting{wake_, POLLIN, 0};
    while (!stop_ && ::poll(&waiting, 1, 1000) < 0 && errno == EINTR) {
    }
}

void SocketIO::acceptWait() {
    if (listener_ < 0 || !waitReadable(listener_, 1000)) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // Set before the handler runs, so isConnected() is already true while the handler talks to the
    // client.
    client_ = client;
    handler().onConnect(client);
}

void SocketIO::disconnect() {
    const int client = client_;
    if (client < 0) return;
    // The handler runs while the descriptor is still open and client_ still set.
    handler().onDisconnect();
    close(client);
    client_ = -1;
}

void SocketIO::closeAll() {
    if (listener_ >= 0) {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        listener_ = -1;
    }
    disconnect();
}
