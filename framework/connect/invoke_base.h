// The invocation part of every port and connector: the hook through which an
// optional interceptor is consulted and supplies call lists. The system
// installs no interceptor, so the interceptor and what one leaves behind
// (cookie, tag, call list) are made when the first one is installed.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/connect/interceptor.h"
#include "framework/connect/made_on_first_use.h"

namespace loom {

class Connectable;

class InvokeBase {
public:
    InvokeBase() = default;
    InvokeBase(const InvokeBase&) = delete;
    InvokeBase& operator=(const InvokeBase&) = delete;
    // Tells an installed interceptor once that the point goes away.
    virtual ~InvokeBase();

    // Installs (or, with null, removes) the interceptor; forgets the call list.
    void setInterceptor(Interceptor* interceptor, uintptr_t cookie);
    // The same, for the invocation part `point`.
    static void setInterceptor(Interceptor* interceptor, InvokeBase& point, uintptr_t cookie) {
        point.setInterceptor(interceptor, cookie);
    }

    // Read on every connection: without the shared empty state's guard.
    Interceptor* interceptor() const {
        const Interception* own = interception_.made();
        return own != nullptr ? own->interceptor : nullptr;
    }
    uintptr_t cookie() const { return interception().cookie; }
    // The port or connector this point belongs to; null once only this
    // part of it is left (while it goes away). A virtual function, not a
    // pointer: the connector layers share this part's table pointer.
    virtual Connectable* owner() const { return nullptr; }
    // This point, or null once it is going away.
    const void* identity() const { return owner() != nullptr ? this : nullptr; }
    uint64_t tag() const { return interception().tag; }
    bool intercepted() const { return interception().intercepted; }
    const Interceptor::CallListRef& callList() const { return interception().callList; }

    // Asks the interceptor for the current call list and keeps its answer.
    // Without an interceptor the point is left not intercepted.
    void updateCallList();
    // Refreshes a missing or invalidated list, then answers it while the
    // point is intercepted, else an empty reference.
    Interceptor::CallListRef acquireObserverList();
    // True when the cached list is missing or no longer valid.
    bool callListStale() const;

    // The interceptor that decides a connection with `peer`: the peer's, else
    // this point's own, else the label's; null when there is none.
    Interceptor* connectInterceptor(const InvokeBase& peer, const Interceptor::EdgeLabelRef& label) const;
    // The decision when no interceptor answers a connector connection.
    static int defaultConnectorDecision(bool compatible) {
        return compatible ? Interceptor::kLinkNormally : Interceptor::kRefused;
    }

private:
    struct Interception {
        Interceptor* interceptor = nullptr;
        uintptr_t cookie = 0;
        uint64_t tag = 0;
        bool intercepted = false;
        Interceptor::CallListRef callList;
    };

    // The interception state, or a shared empty one while no interceptor was
    // ever installed.
    const Interception& interception() const { return interception_.view(); }

    MadeOnFirstUse<Interception> interception_;
};

}  // namespace loom
