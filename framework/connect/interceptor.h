// Interceptors: tools outside the component tree that watch or reroute port
// traffic. The system installs none; these are the interfaces it calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/connect/binding.h"

namespace loom {

class Port;
class PeerConnectorBase;
class DirectedConnectorBase;
class InvokeBase;

class Interceptor {
public:
    class EdgeLabel;
    class CallList;
    struct CallContext;

    using EdgeLabelRef = std::shared_ptr<EdgeLabel>;
    using CallListRef = std::shared_ptr<CallList>;

    // Answers of the three connect hooks; any other value links normally.
    enum Decision : int {
        kLinkNormally = 0,
        kRefusedConnector = 1,  // a port treats it like kLinkNormally
        kDone = 2,              // report success without linking
        kRefused = 3,
    };

    struct CallListInfo {
        CallListRef list;
        bool intercepted = false;
        uint64_t tag = 0;
    };

    virtual ~Interceptor() = default;

    // Kept for the interceptor's own use: the system never calls it.
    virtual void reserved() {}

    virtual int onConnectPorts(const EdgeLabelRef& label, Port* owner, Port* peer) = 0;
    virtual int onConnectPeers(const EdgeLabelRef& label, PeerConnectorBase* owner, PeerConnectorBase* peer,
                               bool compatible) = 0;
    virtual int onConnectDirected(const EdgeLabelRef& label, DirectedConnectorBase* owner,
                                  DirectedConnectorBase* peer, bool compatible) = 0;
    virtual void onDisconnectAll(const void* identity) = 0;
    virtual bool onDisconnectPorts(Port* owner, Port* peer) = 0;
    // true: handled, the unlink is skipped.
    virtual bool onDisconnectPeers(PeerConnectorBase* owner, PeerConnectorBase* peer) = 0;
    virtual bool onDisconnectDirected(DirectedConnectorBase* owner, DirectedConnectorBase* peer) = 0;
    virtual void onLocalOnlyChanged(InvokeBase& point, bool localOnly) = 0;
    // The invocation point goes away.
    virtual void detach(InvokeBase& point) = 0;
    virtual CallListInfo getCallList(InvokeBase& point) = 0;
};

// A label carried by a port connection; not interpreted by the system beyond
// its interceptor.
class Interceptor::EdgeLabel {
public:
    EdgeLabel(Interceptor* interceptor, bool flag) : interceptor_(interceptor), flag_(flag) {}
    virtual ~EdgeLabel() = default;

    // The label to use for one pair of ports.
    virtual EdgeLabelRef labelFor(Port* from, Port* to) = 0;

    Interceptor* interceptor() const { return interceptor_; }
    bool flag() const { return flag_; }

private:
    Interceptor* interceptor_;
    bool flag_;
};

// An ordered set of invocation points that a call is to reach. The
// interceptor clears `valid` (from any thread) when the list no longer
// applies; the next forwarded call then asks for a new one.
class Interceptor::CallList {
public:
    CallList() { valid.store(true, std::memory_order_release); }
    virtual ~CallList() = default;

    // The next invocation point to call, or null when the call is complete.
    // May replace `context.list`.
    virtual InvokeBase* next(CallContext& context) = 0;

    std::atomic<bool> valid{true};
};

// What one forwarded call hands to every `next` of that call.
struct Interceptor::CallContext {
    CallListRef list;
    uint64_t tag = 0;
    InvokeBase* point = nullptr;
    CallId id;
    // A std::tuple of lvalue references to the call's own arguments.
    const void* arguments = nullptr;
    uint64_t position = 0;
};

}  // namespace loom
