/*
 * Runs the program to be measured as a child process and supplies the TCP ends that talk to it or
 * to a loopback echo. The child's port is learned from its output, which a thread then keeps
 * draining until the child ends. OpalSocket cuts the byte stream into whole messages, handing out
 * pointers into its one buffer, so a message must be used before the next receive.
 */
#include "bench/rvx/opal_socket_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>

#include "opal/core/opal_wordjson.h"

namespace zrkbench {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint64_t messageWords(uint64_t header) {
    return header & opal::r0main::wordjson::kLow48;
}

}  // namespace

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into a false
// return instead of a SIGPIPE that would end the process.
bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

OpalProgram::OpalProgram(const std::string& path, const std::vector<std::string>& options) {
    int output[2];
    if (pipe(output) != 0) fail("pipe");
    std::vector<std::string> args{path, "--debug-server=0"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        setenv("SYSTEMC_DISABLE_COPYRIGHT_MESSAGE", "1", 1);
        execv(path.c_str(), argv.data());
        // Reached only if execv failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent, which then sees the output end without a port.
        _exit(127);
    }
    // While the parent held this write end, reading would never reach end of file, even after the
    // child's death.
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    const std::regex listening("^Opal debug server listening on [^ ]+:([0-9]+)\n$");
    char line[512];
    std::cmatch found;
    while (fgets(line, sizeof line, lines)) {
        if (std::regex_match(line, found, listening)) {
            port_ = static_cast<uint16_t>(std::stoul(found[1].str()));
            break;
        }
    }
    if (!port_) {
        fclose(lines);
        throw std::runtime_error(path + " did not print the port of its debug server");
    }
    // Without a reader the pipe would fill up and block the program in its own output.
    drain_ = std::thread([lines] {
        char rest[4096];
        while (fgets(rest, sizeof rest, lines)) {
        }
        fclose(lines);
    });
}

OpalProgram::~OpalProgram() {
    // The child must end first: that closes its side of the pipe, which ends the drain loop and
    // lets join return.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (drain_.joinable()) drain_.join();
}

LoopbackEcho::LoopbackEcho() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port, which getsockname reads back. Listening starts
    // before the thread does, so a client can connect as soon as the constructor returns.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("echo server");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackEcho::~LoopbackEcho() {
    // Wakes a serve() still blocked in accept. Once connected, serve() ends when its client
    // closes, so the client must be destroyed before the echo or join waits.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
}

// Sends the bytes back as they come: each message's words return unchanged,
// at no more cost than the socket's.
void LoopbackEcho::serve() {
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char bytes[1 << 16];
    ssize_t got;
    while ((got = ::recv(fd, bytes, sizeof bytes, 0)) > 0) {
        if (!writeAll(fd, bytes, static_cast<size_t>(got))) break;
    }
    close(fd);
}

OpalSocket::OpalSocket(uint16_t port) : buffer_(1 << 13) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("connect to port " + std::to_string(port));
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

OpalSocket::~OpalSocket() {
    close(fd_);
}

void OpalSocket::send(const uint64_t* words, size_t count) {
    if (!writeAll(fd_, words, count * 8)) fail("send");
}

void OpalSocket::fill(size_t bytes) {
    // begin_ and end_ are byte offsets around the unread data. With 65536 bytes of buffer, begin_
    // 65000, end_ 65100 and 800 bytes wanted, the 100 unread bytes move to the front and the size
    // stays; 80000 wanted bytes would grow it to 10001 words.
    if (begin_ + bytes > buffer_.size() * 8) {
        // Moves what is left to the front, growing for a large message.
        std::vector<uint64_t> moved(std::max(buffer_.size(), bytes / 8 + 1));
        std::memcpy(moved.data(), reinterpret_cast<char*>(buffer_.data()) + begin_, end_ - begin_);
        buffer_.swap(moved);
        end_ -= begin_;
        begin_ = 0;
    }
    char* base = reinterpret_cast<char*>(buffer_.data());
    while (end_ - begin_ < bytes) {
        const ssize_t got = ::recv(fd_, base + end_, buffer_.size() * 8 - end_, 0);
        if (got <= 0) fail("receive");
        end_ += static_cast<size_t>(got);
    }
}

const uint64_t* OpalSocket::receive() {
    if (begin_ == end_) begin_ = end_ = 0;
    fill(8);
    uint64_t header;
    std::memcpy(&header, reinterpret_cast<char*>(buffer_.data()) + begin_, 8);
    const size_t bytes = messageWords(header) * 8;
    // A zero count would leave begin_ where it is, and the same header would be read again on each
    // call.
    if (bytes < 8) throw std::runtime_error("message of no words");
    // Counted from begin_, so the header is included. This may replace the buffer, hence the
    // pointer is taken only afterwards.
    fill(bytes);
    // Messages are whole words: begin_ stays a multiple of 8.
    const uint64_t* words = buffer_.data() + begin_ / 8;
    begin_ += bytes;
    return words;
}

void OpalSocket::awaitStill(std::chrono::milliseconds still) {
    // Bytes received already may hold all that comes.
    pollfd readable{fd_, POLLIN, 0};
    while (begin_ == end_ && ::poll(&readable, 1, -1) < 0) {
        if (errno != EINTR) fail("poll");
    }
    // No byte count equals -1, so the first sample restarts the clock, as does each later change.
    // With 20 ms asked and the last change seen at 5 ms, the wait ends at about 25 ms.
    int arrived = -1;
    for (auto stillSince = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - stillSince < still;) {
        int now = 0;
        if (::ioctl(fd_, FIONREAD, &now) != 0) fail("ioctl");
        if (now != arrived) stillSince = std::chrono::steady_clock::now();
        arrived = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace zrkbench
