#include "framework/connect/invoke_base.h"

namespace loom {

InvokeBase::InvokeBase(Connectable* owner) : owner_(owner), identity_(this) {}

InvokeBase::InvokeBase(const void* identity, Connectable* owner) : owner_(owner), identity_(identity) {}

InvokeBase::~InvokeBase() {
    if (Interceptor* former = interceptor_) {
        interceptor_ = nullptr;
        owner_ = nullptr;
        identity_ = nullptr;
        former->detach(*this);
    }
    interception_.reset();
}

void InvokeBase::setInterceptor(Interceptor* interceptor, uintptr_t cookie) {
    interceptor_ = interceptor;
    if (interception_.made() == nullptr && interceptor == nullptr && cookie == 0) return;  // nothing to keep
    Interception& own = interception_.make();
    own.cookie = cookie;
    own.intercepted = false;
    own.callList.reset();
}

void InvokeBase::updateCallList() {
    if (interceptor_ == nullptr) {
        // Nobody can supply a list: the point stays not intercepted.
        if (Interception* own = interception_.made()) {
            own->intercepted = false;
            own->callList.reset();
        }
        return;
    }
    Interceptor::CallListInfo info = interceptor_->getCallList(*this);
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
    return intercepted() ? callList() : Interceptor::CallListRef();
}

Interceptor* InvokeBase::connectInterceptor(const InvokeBase& peer,
                                            const Interceptor::EdgeLabelRef& label) const {
    if (peer.interceptor_ != nullptr) return peer.interceptor_;
    if (interceptor_ != nullptr) return interceptor_;
    return label ? label->interceptor() : nullptr;
}

}  // namespace loom
