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
    callList_.reset();
}

void InvokeBase::setInterceptor(Interceptor* interceptor, uintptr_t cookie) {
    interceptor_ = interceptor;
    cookie_ = cookie;
    intercepted_ = false;
    callList_.reset();
}

void InvokeBase::updateCallList() {
    if (interceptor_ == nullptr) {
        // Nobody can supply a list: the point stays not intercepted.
        intercepted_ = false;
        callList_.reset();
        return;
    }
    Interceptor::CallListInfo info = interceptor_->getCallList(*this);
    callList_ = std::move(info.list);
    intercepted_ = info.intercepted;
    tag_ = info.tag;
}

bool InvokeBase::callListStale() const {
    return !callList_ || !callList_->valid.load(std::memory_order_acquire);
}

Interceptor::CallListRef InvokeBase::acquireObserverList() {
    if (callListStale()) updateCallList();
    return intercepted_ ? callList_ : Interceptor::CallListRef();
}

Interceptor* InvokeBase::connectInterceptor(const InvokeBase& peer,
                                            const Interceptor::EdgeLabelRef& label) const {
    if (peer.interceptor_ != nullptr) return peer.interceptor_;
    if (interceptor_ != nullptr) return interceptor_;
    return label ? label->interceptor() : nullptr;
}

}  // namespace loom
