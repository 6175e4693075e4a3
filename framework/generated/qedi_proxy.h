// A debug interface that passes every call on to another one, its target
// (not owned). Interface lookup is passed on too, so asking a proxy for
// "quorix.QEDI2" yields the target. Only QEDIReservedA is answered here.
#pragma once

#include "debug/core/qedi.h"

namespace quorix {

class QEDI2Proxy : public QEDI {
public:
    explicit QEDI2Proxy(QEDI* target) : target_(target) {}
    ~QEDI2Proxy() override;

    QEDI* target() const { return target_; }

    // ---- every operation of QEDI, in its order (qedi_proxy.cpp) ----

private:
    QEDI* target_;
};

}  // namespace quorix
