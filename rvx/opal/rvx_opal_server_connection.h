// One accepted socket of the debug server, the router's peer for the
// instances registered on it. Messages to it are written by whichever
// thread sends them, under the connection's lock; what the socket does not
// take at once waits in the output buffer for the server thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "opal/core/opal_block_allocator.h"
#include "opal/msg/opal_connection_budget.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_server_framing.h"
#include "rvx/opal/rvx_opal_server_ledger.h"
#include "rvx/opal/rvx_opal_server_output.h"

namespace rvx {

// The server thread's wake-up: an event descriptor that outlives the server
// while connections still hold it.
class OpalServerSignal {
public:
    // Throws std::runtime_error when no descriptor is left.
    OpalServerSignal();
    ~OpalServerSignal();
    OpalServerSignal(const OpalServerSignal&) = delete;
    OpalServerSignal& operator=(const OpalServerSignal&) = delete;

    int fd() const { return fd_; }
    void raise() const;
    void clear() const;

private:
    int fd_;
};

// The blocks freed while a thread works for it (its output, its input, the
// requests it sent as they are delivered) stay its spares until it closes,
// within the room its budget leaves.
class OpalServerConnection final : public OpalPeer,
                                   public OpalServerLedger::Member,
                                   public opal::r0main::SpareOwner {
public:
    // A connection whose unsent output passes this is closed.
    static constexpr size_t kMaxUnsentBytes = size_t{64} << 20;
    // The server stops reading a connection while more than this of its
    // messages wait for delivery.
    static constexpr size_t kMaxHeldBytes = size_t{64} << 20;

    // Takes over the socket fd (non-blocking, close-on-exec). What its
    // buffers take counts in the ledger until it is closed; past the ledger's
    // limit the sender of a message has the ledger enforce it.
    OpalServerConnection(int fd, std::string peerName, std::shared_ptr<const OpalServerSignal> signal,
                         std::shared_ptr<OpalServerLedger> ledger);
    ~OpalServerConnection() override;
    OpalServerConnection(const OpalServerConnection&) = delete;
    OpalServerConnection& operator=(const OpalServerConnection&) = delete;

    void send(const uint64_t* message) override;
    void hold(size_t bytes) override;
    void release(size_t bytes) override;
    void registering(uint64_t requestId) override;
    opal::r0main::SpareOwner* spareOwner() override { return this; }
    // Counts its spares as channelId's in budget from now on; none are its
    // own before.
    void countSparesIn(std::shared_ptr<opal::r0main::OpalConnectionBudget> budget);

    // For the server thread.
    int fd() const { return fd_; }
    const std::string& peerName() const { return peerName_; }
    // Bytes of the message being received.
    size_t pendingBytes() const { return framer_.pendingBytes(); }
    // Takes received bytes through the framer; as OpalMessageFramer::feed.
    std::string receive(const uint8_t* bytes, size_t size,
                        const std::function<void(const uint64_t*)>& deliver);
    uint64_t channelId = 0;
    std::chrono::steady_clock::time_point accepted;
    // When the last byte arrived or the server last held its input back.
    std::chrono::steady_clock::time_point lastInput;
    bool registered = false;
    // Whether its first registration request was sent after since and has
    // not been answered yet.
    bool awaitsRegistration(std::chrono::steady_clock::time_point since) const;
    // Whether the messages of it that wait for delivery are within bounds.
    bool mayRead() const { return held_.load() <= kMaxHeldBytes; }
    bool hasUnsent() const;
    // Writes what the socket takes now.
    void flush();
    // Why the connection must close: unsent output beyond the bound or a
    // failed write; empty while it is fine.
    std::string failure() const;
    // What its buffers take while open: unsent output, input held for
    // delivery and the message being received, in bytes.
    size_t keptBytes() const override;
    Waiting outputWaiting() const override;
    Waiting inputHeld() const override;
    // Drops its unsent output and fails with the reason.
    void doom(const std::string& reason) override;
    // How a close ends the stream for the peer.
    enum class Ending {
        // The server closes it on its own account: while its peer has not
        // taken all its output (here or still in the socket), the close
        // resets the connection, as an orderly end would wait behind that
        // output, unseen by a peer that may never read it.
        kResetIfUntaken,
        // The program ends: what the socket holds still goes, then the end.
        kOrderly,
    };
    // Closes the socket and gives its buffers back, but for its input held
    // for delivery, which the ledger counts as departed until it is
    // delivered or dropped; later messages are dropped.
    void close(Ending ending);
    // Once closed, the bytes of its input still held; 0 while open.
    size_t departedBytes() const;

private:
    // Writes from data what the socket takes without blocking (lock held);
    // the count, or records the failure and returns 0.
    size_t writeSome(const uint8_t* data, size_t size);
    // Counts bytes kept more or fewer in the ledger (lock held): keep only
    // while open, true when the ledger is then past its limit; forget after
    // close gives back what is left of the departed input.
    bool keep(size_t bytes);
    void forget(size_t bytes);
    // Records the failure and wakes the server (lock held).
    void fail(std::string reason);
    bool admitSpare(size_t bytes) noexcept override;
    void releaseSpare(size_t bytes) noexcept override;

    const int fd_;
    const std::string peerName_;
    const std::shared_ptr<const OpalServerSignal> signal_;
    const std::shared_ptr<OpalServerLedger> ledger_;
    OpalMessageFramer framer_;
    std::atomic<size_t> held_{0};  // bytes its queued messages take in the router
    // Bytes of held input released since the server was last woken for them;
    // once this much is released and nothing more is held, it is woken.
    static constexpr size_t kReleasedToWake = size_t{1} << 20;
    size_t releasedUnseen_ = 0;
    mutable std::mutex mutex_;
    bool closed_ = false;
    size_t kept_ = 0;  // bytes counted in the ledger (once closed, as departed)
    OpalOutputQueue unsent_;
    OpalServerLedger::Clock::time_point stalledSince_ = OpalServerLedger::Clock::time_point::max();
    // Since when its held input has waited with the program taking none.
    OpalServerLedger::Clock::time_point heldSince_ = OpalServerLedger::Clock::time_point::max();
    std::string failure_;
    // Its first registration request: when it was sent, and whether its
    // answer is still to come.
    std::chrono::steady_clock::time_point registrationSent_;
    bool registrationAsked_ = false;
    bool registrationAwaited_ = false;
    uint64_t registrationId_ = 0;
    // The budget its spares fit in, and the bytes they take, under the
    // spares' lock; none are kept once it is closed.
    std::shared_ptr<opal::r0main::OpalConnectionBudget> spareBudget_;
    size_t spareBytes_ = 0;
    std::atomic<bool> keepsSpares_{false};
};

}  // namespace rvx
