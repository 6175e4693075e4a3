#pragma once
// The memory add-on: the memory spaces of one instance and the address
// translations between them. It holds no contents: every access goes to the
// delegates the component gives each space or translation; the add-on checks
// the arguments against the space's description and encodes the results.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_memory_space_info.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

using MemoryAttributes = std::map<std::string, OpalValue>;

// Words of byteWidth-byte elements, lowest address in the lowest bits of the
// first word (block storage: a large read goes back once answered);
// "error" is the delegate's report of failed elements.
struct MemoryReadResult {
    OpalWords data;
    std::vector<uint64_t> error;
};

// "error" holds an address followed by an error code per failed element;
// refusal, when the delegate fails the write, says why in place of the
// function's own message.
struct MemoryWriteResult {
    std::vector<uint64_t> error;
    std::string refusal;
};

// (space, address, byteWidth, count, attributes, result): fills
// floor((byteWidth * count + 7) / 8) words.
using MemoryReadDelegate = OpalDelegate<const MemorySpaceInfo&, uint64_t, uint64_t, uint64_t,
                                        const MemoryAttributes&, MemoryReadResult&>;
// (space, address, byteWidth, count, attributes, data, result): data holds
// floor((byteWidth * count + 7) / 8) words.
using MemoryWriteDelegate = OpalDelegate<const MemorySpaceInfo&, uint64_t, uint64_t, uint64_t,
                                         const MemoryAttributes&, const uint64_t*, MemoryWriteResult&>;
// (inSpaceId, address, outSpaceId, output addresses).
using MemoryTranslateDelegate = OpalDelegate<uint64_t, uint64_t, uint64_t, std::vector<uint64_t>&>;
// (space, address, attributes, requested names, result).
using MemorySidebandDelegate = OpalDelegate<const MemorySpaceInfo&, uint64_t, const MemoryAttributes&,
                                            const std::vector<std::string>&, MemoryAttributes&>;

// Whether the address lies within the space's bounds, both inclusive.
inline bool containsAddress(const MemorySpaceInfo& space, uint64_t address) {
    return space.minAddr <= address && address <= space.maxAddr;
}

struct MemorySpaceEntry {
    MemorySpaceInfo info;
    MemoryReadDelegate readDelegate;
    MemoryWriteDelegate writeDelegate;
    MemorySidebandDelegate sidebandDelegate;
};

struct AddressTranslationEntry {
    uint64_t inSpaceId = 0;
    uint64_t outSpaceId = 0;
    std::string description;
    MemoryTranslateDelegate translateDelegate;
};

// Filled by the component before requests arrive; the handlers run on the
// thread that delivers the instance's requests. No lock.
class OpalInstanceMemory {
public:
    static const OpalAddonFunction<OpalInstanceMemory> kFunctions[6];
    // The most bytes one memory_read may ask for.
    static constexpr uint64_t kMaxReadBytes = uint64_t{16} << 20;

    // Attaches when an instance is given.
    explicit OpalInstanceMemory(OpalInstance* instance = nullptr);
    OpalInstanceMemory(const OpalInstanceMemory&) = delete;
    OpalInstanceMemory& operator=(const OpalInstanceMemory&) = delete;

    // Stores the instance, names the logger after it and registers the six
    // functions; a second attach to one instance fails at its first
    // registration.
    void attach(OpalInstance* instance);

    // The current delegates, copied into each space or translation added
    // from now on; those added before keep theirs.
    void setReadDelegate(void* object, MemoryReadDelegate::Function function);
    void setWriteDelegate(void* object, MemoryWriteDelegate::Function function);
    void setTranslateDelegate(void* object, MemoryTranslateDelegate::Function function);
    void setSidebandDelegate(void* object, MemorySidebandDelegate::Function function);

    // Appends a space whose id is its position, with the current delegates;
    // the reference stays valid until the next space is added.
    MemorySpaceEntry& addMemorySpace(const std::string& name);
    // The reference stays valid until the next translation is added.
    AddressTranslationEntry& addAddressTranslation(uint64_t inSpaceId, uint64_t outSpaceId,
                                                   const std::string& description);

    const std::vector<MemorySpaceEntry>& spaces() const { return spaces_; }

    OpalLogger logger{""};

private:
    void memory_getMemorySpaces(OpalReceivedRequest& request);
    void memory_read(OpalReceivedRequest& request);
    void memory_write(OpalReceivedRequest& request);
    void memory_translateAddress(OpalReceivedRequest& request);
    void memory_getUsefulAddressTranslations(OpalReceivedRequest& request);
    void memory_getSidebandInfo(OpalReceivedRequest& request);

    // The default sideband delegate: E_ok, nothing filled.
    static OpalErrorCode noSideband(void*, const MemorySpaceInfo&, uint64_t, const MemoryAttributes&,
                                    const std::vector<std::string>&, MemoryAttributes&);

    OpalInstance* instance_ = nullptr;
    std::vector<MemorySpaceEntry> spaces_;
    std::vector<AddressTranslationEntry> translations_;
    MemoryReadDelegate readDelegate_;
    MemoryWriteDelegate writeDelegate_;
    MemoryTranslateDelegate translateDelegate_;
    MemorySidebandDelegate sidebandDelegate_;
};

}  // namespace r0main
}  // namespace opal
