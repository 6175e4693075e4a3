#include "framework/generated/qedi_proxy.h"

#include "framework/protocol/protocol_generator.h"

namespace quorix {

QEDI2Proxy::~QEDI2Proxy() = default;

// Address records taken by value are copied into the parameter and handed on
// as that copy.
#define ZRK_QEDI_PROXY_FORWARDER(R, name, ARGS)   \
    R QEDI2Proxy::name(ZRK_PARAMETERS ARGS) {     \
        return target_->name(ZRK_ARGUMENTS ARGS); \
    }
#define ZRK_QEDI_PROXY_ANSWER(R, name, ARGS) \
    R QEDI2Proxy::name ARGS {                \
        return QEDI_RET_NOT_SUPPORTED;       \
    }

ZRK_QEDI_OPERATIONS(ZRK_QEDI_PROXY_FORWARDER, ZRK_QEDI_PROXY_ANSWER)

#undef ZRK_QEDI_PROXY_FORWARDER
#undef ZRK_QEDI_PROXY_ANSWER

}  // namespace quorix
