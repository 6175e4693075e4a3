#include "hostio/terminal/socket_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

void SocketIO::EventHandler::onConnect(int) {}

void SocketIO::EventHandler::onDisconnect() {}

uint32_t SocketIO::EventHandler::onReceive(uint8_t*, uint32_t length) {
    return length;
}

uint32_t SocketIO::EventHandler::onTransmit(uint8_t*, uint32_t length) {
    return length;
}

SocketIO::SocketIO(std::string name, uint32_t ringSize)
    : name_(std::move(name)), receive_(ringSize), transmit_(ringSize) {
    listenAddress_.s_addr = htonl(INADDR_LOOPBACK);
}

SocketIO::~SocketIO() {
    closeAll();
}

void SocketIO::setEventHandler(EventHandler* handler) {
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
    constexpr auto kStep = std::chrono::milliseconds(50);
    for (int step = 0; step < 20 && !stop_; ++step) std::this_thread::sleep_for(kStep);
}

void SocketIO::acceptWait() {
    if (listener_ < 0) return;
    pollfd waiting{listener_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, stop_ ? 0 : 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || !(waiting.revents & POLLIN)) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    client_ = client;
    handler().onConnect(client);
}

void SocketIO::disconnect() {
    const int client = client_;
    if (client < 0) return;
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
