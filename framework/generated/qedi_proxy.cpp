#include "framework/generated/qedi_proxy.h"

// Placeholder body: the proxy helper writes this file.
namespace quorix {

QEDI2Proxy::~QEDI2Proxy() = default;

}  // namespace quorix
