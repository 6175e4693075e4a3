/*
 * Keeps the tie between one invocation point and its interceptor. Installing or removing an
 * interceptor drops the cached call list; acquireObserverList then fetches a list when the cached
 * one is missing or has been invalidated. A point that never had an interceptor allocates nothing
 * when its list is asked for.
 */
#include "framework/connect/invoke_base.h"

namespace loom {

InvokeBase::~InvokeBase() {
    Interception* own = interception_.made();
    if (Interceptor* former = own != nullptr ? own->interceptor : nullptr) {
        // Cleared before the call, so interceptor() answers null to whatever detach runs. owner()
        // and identity() answer null there too, as the derived parts are already destroyed.
        own->interceptor = nullptr;
        former->detach(*this);
    }
    interception_.reset();
}

void InvokeBase::setInterceptor(Interceptor* interceptor, uintptr_t cookie) {
    if (interception_.made() == nullptr && interceptor == nullptr && cookie == 0) return;  // nothing to keep
    Interception& own = interception_.make();
    own.interceptor = interceptor;
    own.cookie = cookie;
    own.intercepted = false;
    own.callList.reset();
}

void InvokeBase::updateCallList() {
    Interceptor* const interceptor = this->interceptor();
    if (interceptor == nullptr) {
        // Nobody can supply a list: the point stays not intercepted.
        if (Interception* own = interception_.made()) {
            own->intercepted = false;
            own->callList.reset();
        }
        return;
    }
    Interceptor::CallListInfo info = interceptor->getCallList(*this);
    Interception& own = interception_.make();
    own.callList = std::move(info.list);
    own.intercepted = info.intercepted;
    own.tag = info.tag;
}

bool InvokeBase::callListStale() const {
    const Interceptor::CallListRef& list = callList();
    return !list || !list->valid.load(std::memory_order_acquire);
}

Interceptor::CallListRef InvokeBase::acquireObserverList() {
    if (callListStale()) updateCallList();
    // The caller gets a shared reference of its own, so a list in use outlives its replacement in
    // this point.
    return intercepted() ? callList() : Interceptor::CallListRef();
}

Interceptor* InvokeBase::connectInterceptor(const InvokeBase& peer,
                                            const Interceptor::EdgeLabelRef& label) const {
    if (Interceptor* found = peer.interceptor()) return found;
    if (Interceptor* found = interceptor()) return found;
    return label ? label->interceptor() : nullptr;
}

}  // namespace loom
