#pragma once
// An instance's connection to the message router: channels that deliver
// messages to a decoder, the delivery of queued messages on the calling
// thread, and the sink every outgoing message leaves through.

#include <cstdint>
#include <optional>

#include "opal/core/opal_error_code.h"
#include "opal/msg/opal_interface.h"

namespace opal {
namespace r0main {

class OpalConnectionInterface {
public:
    // From the return on, messages for the channel's instance arrive at the
    // decoder's opalHandleMessage.
    virtual uint64_t registerChannel(OpalInterface* decoder) = 0;
    // No further delivery; callers do not read the result.
    virtual OpalErrorCode unregisterChannel(uint64_t channelId) = 0;
    // Delivers the messages queued for the calling thread on that thread
    // (wait: a request waits for its answer). 0 when done;
    // E_current_thread_does_not_have_a_message_queue when the thread has
    // none; any other code is a failure.
    virtual OpalErrorCode processPendingMessages(bool wait) = 0;
    // The sink for every request and response an instance sends: requests are
    // routed by their target (word 2), responses back to their caller.
    virtual OpalInterface* getSendInterface() = 0;
    // Whether the calling thread may hold its place to wait for instId's
    // answer to a callback: always for an instance of this process; for a
    // debugger's, only where the wait leaves the levels above it free to
    // serve requests. Otherwise the callback goes without waiting.
    virtual bool mayWaitFor(uint64_t instId) {
        static_cast<void>(instId);
        return true;
    }
    // While the calling thread serves a connection's request that lets the
    // thread serve others before it ends (a raw image's load, between its
    // pieces), that connection's own later requests and notifications wait
    // for its end: holdServedConnection starts that for the connection the
    // thread acts for and returns it, 0 for none (the program's own work);
    // releaseServedConnection(it) ends it. Its answers to what the program
    // asks it, and all that the others send, still pass.
    virtual uint64_t holdServedConnection() { return 0; }
    virtual void releaseServedConnection(uint64_t connection) { static_cast<void>(connection); }
    // One image load at a time on the calling thread, so that two loads never
    // mix their images in a memory that the thread's instances share. The
    // handler of the request or notification whose words are message calls
    // beginImageLoad as its load starts: Started when no load runs on the
    // thread (endImageLoad ends it); Deferred when one runs and the message,
    // a connection's own being delivered, can wait for it: the handler
    // returns without answering, and the message waits in its connection's
    // turn, behind what waited there before it and ahead of what that
    // connection sends after it, until the running load ends, to be
    // delivered again then; Nested when it cannot wait (the program's own,
    // or one made within this process, which the running load may be
    // waiting for) and runs within the other.
    enum class ImageLoad { Started, Deferred, Nested };
    virtual ImageLoad beginImageLoad(const uint64_t* message) {
        static_cast<void>(message);
        return ImageLoad::Nested;
    }
    virtual void endImageLoad() {}
    virtual ~OpalConnectionInterface() = default;
};

// The hold of holdServedConnection for a scope.
class OpalServedConnectionHold {
public:
    explicit OpalServedConnectionHold(OpalConnectionInterface* connection)
        : connection_(connection), held_(connection ? connection->holdServedConnection() : 0) {}
    ~OpalServedConnectionHold() {
        if (held_) connection_->releaseServedConnection(held_);
    }
    OpalServedConnectionHold(const OpalServedConnectionHold&) = delete;
    OpalServedConnectionHold& operator=(const OpalServedConnectionHold&) = delete;

private:
    OpalConnectionInterface* connection_;
    uint64_t held_;
};

// The turn of beginImageLoad for a scope, and the hold of the loading
// connection's later messages until the load is answered. A started load
// ends before the hold does, so the loads that waited for it rejoin the
// turns ahead of what the loading connection sent after it.
class OpalImageLoadTurn {
public:
    OpalImageLoadTurn(OpalConnectionInterface* connection, const uint64_t* message)
        : connection_(connection),
          load_(connection ? connection->beginImageLoad(message)
                           : OpalConnectionInterface::ImageLoad::Nested) {
        if (!deferred()) served_.emplace(connection);
    }
    ~OpalImageLoadTurn() {
        if (load_ == OpalConnectionInterface::ImageLoad::Started) connection_->endImageLoad();
    }
    OpalImageLoadTurn(const OpalImageLoadTurn&) = delete;
    OpalImageLoadTurn& operator=(const OpalImageLoadTurn&) = delete;
    // Whether the message waits for the running load: its handler returns.
    bool deferred() const { return load_ == OpalConnectionInterface::ImageLoad::Deferred; }

private:
    OpalConnectionInterface* connection_;
    OpalConnectionInterface::ImageLoad load_;
    std::optional<OpalServedConnectionHold> served_;
};

}  // namespace r0main
}  // namespace opal
