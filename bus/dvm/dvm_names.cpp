/*
 * Turns DVM message codes into printable text by indexing one array per kind of code through a
 * shared bounds-checked lookup. The results are string literals, so callers never free them.
 */
#include "bus/dvm/dvm_names.h"

#include <iterator>

#include "bus/dvm/dvm_message.h"

namespace DVM {
namespace {

constexpr const char* kUnknownDvmName = "<unknown>";

template <size_t N>
const char* dvmNameAt(const char* const (&names)[N], uint32_t code) {
    // The null test covers gaps inside an array, such as message type 5.
    return code < N && names[code] != nullptr ? names[code] : kUnknownDvmName;
}

constexpr const char* kMessageTypeNames[] = {"tlbinv", "bpinv", "phyicinv", "virticinv",
                                             "sync",   nullptr, "hint"};
constexpr const char* kExceptionLevelNames[] = {"hyp+guest", "reserved", "guest", "hyp", "monitor"};
constexpr const char* kSecurityNames[] = {"s+ns", "reserved", "s", "ns", "realm", "root"};
constexpr const char* kDomainNames[] = {"inner", "outer"};

}  // namespace

const char* messageTypeName(uint32_t type) {
    // The simulator type, 10000, lies far beyond the array and is therefore matched before the
    // lookup.
    return type == TYPE_SIMULATOR ? "simulator" : dvmNameAt(kMessageTypeNames, type);
}

const char* exceptionLevelName(uint32_t level) {
    return dvmNameAt(kExceptionLevelNames, level);
}
const char* securityName(uint32_t security) {
    return dvmNameAt(kSecurityNames, security);
}
const char* domainName(uint32_t domain) {
    return dvmNameAt(kDomainNames, domain);
}

}  // namespace DVM
