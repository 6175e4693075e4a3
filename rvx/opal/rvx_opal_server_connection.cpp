#include "rvx/opal/rvx_opal_server_connection.h"

#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "opal/core/opal_wordjson.h"

namespace rvx {

using Clock = OpalServerLedger::Clock;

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
    : fd_(fd), peerName_(std::move(peerName)), signal_(std::move(signal)), ledger_(std::move(ledger)) {
    ledger_->enter(*this);
}

OpalServerConnection::~OpalServerConnection() {
    close(Ending::kOrderly);
    giveBackSpares();
}

void OpalServerConnection::countSparesIn(std::shared_ptr<opal::r0main::OpalConnectionBudget> budget) {
    spareBudget_ = std::move(budget);
    keepsSpares_ = spareBudget_ != nullptr;
}

// Within the room its budget leaves, without taking it: a spare never makes
// the program refuse what the debugger asks it to keep.
bool OpalServerConnection::admitSpare(size_t bytes) noexcept {
    if (!keepsSpares_) return false;
    const uint64_t room = spareBudget_->bounds().bytesPerConnection;
    if (spareBudget_->bytesOf(channelId) + spareBytes_ + bytes > room) return false;
    spareBytes_ += bytes;
    return true;
}

void OpalServerConnection::releaseSpare(size_t bytes) noexcept {
    spareBytes_ -= bytes;
}

void OpalServerConnection::close(Ending ending) {
    // Its spares go back with it; what is freed for it later is nobody's.
    keepsSpares_ = false;
    giveBackSpares();
    ledger_->leave(*this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // Its messages that wait for delivery stay counted, as departed, until
    // they are delivered or dropped; the rest goes now.
    const size_t held = std::min(held_.load(), kept_);
    forget(kept_ - held);
    ledger_->depart(held);
    closed_ = true;
    // The system would also keep the socket's buffers for a peer that
    // reads nothing, until its retries give up.
    int inSocket = 0;
    if (ending == Ending::kResetIfUntaken &&
        (!unsent_.empty() || (::ioctl(fd_, SIOCOUTQ, &inSocket) == 0 && inSocket > 0))) {
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(fd_);
    unsent_.clear();
    framer_ = OpalMessageFramer();
    stalledSince_ = Clock::time_point::max();
}

size_t OpalServerConnection::departedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ ? kept_ : 0;
}

void OpalServerConnection::fail(std::string reason) {
    failure_ = std::move(reason);
    signal_->raise();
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
        fail(std::string("writing failed: ") + (sent < 0 ? std::strerror(errno) : "nothing written"));
        return 0;
    }
    return written;
}

bool OpalServerConnection::keep(size_t bytes) {
    if (closed_) return false;
    kept_ += bytes;
    return ledger_->add(bytes);
}

void OpalServerConnection::forget(size_t bytes) {
    if (!closed_) {
        kept_ -= bytes;
        ledger_->remove(bytes);
        return;
    }
    // Closed: only its held input is still counted.
    const size_t counted = std::min(bytes, kept_);
    kept_ -= counted;
    ledger_->removeDeparted(counted);
}

size_t OpalServerConnection::keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
}

OpalServerConnection::Waiting OpalServerConnection::outputWaiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Waiting{unsent_.allocated(), stalledSince_};
}

OpalServerConnection::Waiting OpalServerConnection::inputHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Waiting{held_.load(), heldSince_};
}

void OpalServerConnection::doom(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    forget(unsent_.allocated());
    unsent_.clear();
    stalledSince_ = Clock::time_point::max();
    if (failure_.empty()) fail(reason);
}

std::string OpalServerConnection::receive(const uint8_t* bytes, size_t size,
                                          const std::function<void(const uint64_t*)>& deliver) {
    const opal::r0main::SpareOwnerScope spares(this);
    const size_t before = framer_.allocatedBytes();
    std::string refusal = framer_.feed(bytes, size, deliver);
    const size_t after = framer_.allocatedBytes();
    std::lock_guard<std::mutex> lock(mutex_);
    if (after > before) {
        keep(after - before);
    } else {
        forget(before - after);
    }
    return refusal;
}

void OpalServerConnection::registering(uint64_t requestId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (registrationAsked_) return;
    registrationAsked_ = registrationAwaited_ = true;
    registrationId_ = requestId;
    registrationSent_ = Clock::now();
}

bool OpalServerConnection::awaitsRegistration(std::chrono::steady_clock::time_point since) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registrationAwaited_ && registrationSent_ >= since;
}

void OpalServerConnection::send(const uint64_t* message) {
    const size_t size = static_cast<size_t>(message[0] & 0x0000FFFFFFFFFFFFULL) * sizeof(uint64_t);
    const auto* bytes = reinterpret_cast<const uint8_t*>(message);
    const opal::r0main::SpareOwnerScope spares(this);
    bool over = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The answer to its registration: registered or refused, it waits no more.
        if (registrationAwaited_ && opal::r0main::wordjson::topByte(message[0]) == 0xE2 &&
            message[1] == registrationId_)
            registrationAwaited_ = false;
        if (closed_ || !failure_.empty()) return;
        const bool wasEmpty = unsent_.empty();
        const size_t written = wasEmpty ? writeSome(bytes, size) : 0;
        if (!failure_.empty() || written == size) return;
        if (unsent_.size() + size - written > kMaxUnsentBytes) return fail("its unsent output passed 64 MiB");
        const size_t before = unsent_.allocated();
        if (!unsent_.append(bytes + written, size - written))
            return fail("no memory left for its unsent output");
        over = keep(unsent_.allocated() - before);
        if (wasEmpty) {
            stalledSince_ = Clock::now();
            // The server polls for room once it sees output waiting.
            signal_->raise();
        }
    }
    // Outside the lock: the ledger may doom this connection as well as others.
    if (!over) return;
    ledger_->enforce();
    // The departed share is dropped on the server's thread.
    if (ledger_->departedPastLimit() > 0) signal_->raise();
}

void OpalServerConnection::hold(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.fetch_add(bytes) == 0) heldSince_ = Clock::now();
    keep(bytes);
}

void OpalServerConnection::release(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = held_.fetch_sub(bytes);
    releasedUnseen_ += bytes;
    // The server reads it again once it is within, and trims the heap once
    // enough has been released: it learns of both, the latter once all
    // that was held has been taken (not for every message delivered).
    const bool drained = before == bytes && releasedUnseen_ >= kReleasedToWake;
    if (drained || (before > kMaxHeldBytes && before - bytes <= kMaxHeldBytes)) {
        releasedUnseen_ = 0;
        signal_->raise();
    }
    // The program took some: what still waits has moved.
    heldSince_ = before == bytes ? Clock::time_point::max() : Clock::now();
    forget(bytes);
}

bool OpalServerConnection::hasUnsent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !closed_ && !unsent_.empty();
}

void OpalServerConnection::flush() {
    const opal::r0main::SpareOwnerScope spares(this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !failure_.empty()) return;
    bool progress = false;
    while (!unsent_.empty()) {
        const size_t offered = unsent_.frontSize();
        const size_t written = writeSome(unsent_.front(), offered);
        if (written == 0) break;
        progress = true;
        const size_t before = unsent_.allocated();
        unsent_.consume(written);
        forget(before - unsent_.allocated());
        if (written < offered) break;
    }
    if (progress) stalledSince_ = unsent_.empty() ? Clock::time_point::max() : Clock::now();
}

std::string OpalServerConnection::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

}  // namespace rvx
