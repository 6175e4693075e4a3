#include "rvx/opal/rvx_opal_server_connection.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace rvx {

namespace {

// Unsent bytes already written are dropped from the buffer's front once
// they pass this.
constexpr size_t kCompactBytes = size_t{1} << 20;

}  // namespace

OpalServerSignal::OpalServerSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0)
        throw std::runtime_error(std::string("cannot create an event descriptor: ") + std::strerror(errno));
}

OpalServerSignal::~OpalServerSignal() {
    ::close(fd_);
}

void OpalServerSignal::raise() const {
    const uint64_t one = 1;
    // A full counter already wakes the server.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void OpalServerSignal::clear() const {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}

OpalServerConnection::OpalServerConnection(int fd, std::string peerName,
                                           std::shared_ptr<const OpalServerSignal> signal,
                                           std::shared_ptr<OpalServerLedger> ledger)
    : fd_(fd), peerName_(std::move(peerName)), signal_(std::move(signal)), ledger_(std::move(ledger)) {}

OpalServerConnection::~OpalServerConnection() {
    close();
}

void OpalServerConnection::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    forget(kept_);
    closed_ = true;
    ::close(fd_);
    std::vector<uint8_t>().swap(unsent_);
    unsentStart_ = 0;
}

size_t OpalServerConnection::writeSome(const uint8_t* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t sent = ::send(fd_, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        failure_ = std::string("writing failed: ") + (sent < 0 ? std::strerror(errno) : "nothing written");
        signal_->raise();
        return 0;
    }
    return written;
}

void OpalServerConnection::keep(size_t bytes) {
    if (closed_) return;
    kept_ += bytes;
    if (ledger_->add(bytes)) signal_->raise();
}

void OpalServerConnection::forget(size_t bytes) {
    if (closed_) return;
    kept_ -= bytes;
    ledger_->remove(bytes);
}

size_t OpalServerConnection::keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

std::string OpalServerConnection::receive(const uint8_t* bytes, size_t size,
                                          const std::function<void(const uint64_t*)>& deliver) {
    const size_t before = framer_.pendingBytes();
    std::string refusal = framer_.feed(bytes, size, deliver);
    const size_t after = framer_.pendingBytes();
    std::lock_guard<std::mutex> lock(mutex_);
    if (after > before) {
        keep(after - before);
    } else {
        forget(before - after);
    }
    return refusal;
}

void OpalServerConnection::send(const uint64_t* message) {
    const size_t size = static_cast<size_t>(message[0] & 0x0000FFFFFFFFFFFFULL) * sizeof(uint64_t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(message);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !failure_.empty()) return;
    const bool wasEmpty = unsentStart_ == unsent_.size();
    const size_t written = wasEmpty ? writeSome(bytes, size) : 0;
    if (!failure_.empty() || written == size) return;
    if (unsent_.size() - unsentStart_ + size - written > kMaxUnsentBytes) {
        failure_ = "its unsent output passed 64 MiB";
        signal_->raise();
        return;
    }
    unsent_.insert(unsent_.end(), bytes + written, bytes + size);
    keep(size - written);
    // The server polls for room once it sees output waiting.
    if (wasEmpty) signal_->raise();
}

void OpalServerConnection::hold(size_t words) {
    held_.fetch_add(words);
    std::lock_guard<std::mutex> lock(mutex_);
    keep(words * sizeof(uint64_t));
}

void OpalServerConnection::release(size_t words) {
    constexpr size_t limit = kMaxHeldBytes / sizeof(uint64_t);
    const size_t before = held_.fetch_sub(words);
    if (before > limit && before - words <= limit) signal_->raise();
    std::lock_guard<std::mutex> lock(mutex_);
    forget(words * sizeof(uint64_t));
}

bool OpalServerConnection::hasUnsent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !closed_ && unsentStart_ < unsent_.size();
}

void OpalServerConnection::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !failure_.empty()) return;
    const size_t written = writeSome(unsent_.data() + unsentStart_, unsent_.size() - unsentStart_);
    unsentStart_ += written;
    forget(written);
    if (unsentStart_ == unsent_.size()) {
        unsent_.clear();
        unsentStart_ = 0;
    } else if (unsentStart_ > kCompactBytes) {
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(unsentStart_));
        unsentStart_ = 0;
    }
}

std::string OpalServerConnection::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

}  // namespace rvx
