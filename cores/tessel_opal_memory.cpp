// The core's memory spaces on its debug-and-trace instance: one per view of
// memory, bytes packed eight to a word with the lowest address lowest.
#include "cores/tessel_core.h"
#include "cores/tessel_opal_instance.h"
#include "opal/core/opal_text_utils.h"

#include <cstring>
#include <string>
#include <vector>

namespace velk {

using opal::r0main::E_address_out_of_range;
using opal::r0main::E_error_memory_abort;
using opal::r0main::E_ok;
using opal::r0main::MemoryAttributes;
using opal::r0main::MemoryReadResult;
using opal::r0main::MemorySpaceInfo;
using opal::r0main::MemoryWriteResult;
using opal::r0main::OpalErrorCode;

namespace {

// The words are the bytes in address order, as they lie in memory, so a
// read or a write needs no copy as large as itself.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the words are read and written as bytes");

// The add-on has checked that byteWidth * count does not overflow.
bool withinView(uint64_t address, uint64_t bytes) {
    return address < kTesselViewBytes && bytes <= kTesselViewBytes - address;
}

TesselView viewOf(const MemorySpaceInfo& space) {
    return static_cast<TesselView>(space.spaceId);
}

OpalErrorCode accessCode(const TesselAccessResult& access) {
    return access.ok() ? E_ok : E_error_memory_abort;
}

}  // namespace

void TesselOpalInstance::describeMemory(opal::r0main::OpalInstanceMemory& memory) {
    for (const TesselViewRow& row : kTesselViews) {
        opal::r0main::MemorySpaceEntry& space = memory.addMemorySpace(row.name);
        space.info.description = row.description;
        space.info.maxAddr = kTesselViewBytes - 1;
        space.info.endianness = "little";
        space.readDelegate.bind<&TesselOpalInstance::readMemory>(this);
        space.writeDelegate.bind<&TesselOpalInstance::writeMemory>(this);
    }
}

OpalErrorCode TesselOpalInstance::readMemory(const MemorySpaceInfo& space, uint64_t address,
                                             uint64_t byteWidth, uint64_t count, const MemoryAttributes&,
                                             MemoryReadResult& result) {
    const uint64_t bytes = byteWidth * count;
    if (!withinView(address, bytes)) return E_address_out_of_range;
    // Read straight into the words, without a copy as large; of the last
    // word, only the bytes of elements are read.
    result.data.resize((bytes + 7) / 8);
    result.data.back() = 0;
    auto* const data = reinterpret_cast<uint8_t*>(result.data.data());
    const TesselAccessResult access =
        core_.busAccess().debugRead(viewOf(space), address, data, bytes, byteWidth);
    // A read stops at the first element that aborts. When that is its first,
    // the read failed; otherwise the elements before it are the data, the
    // rest read 0, and the error row names where the read stopped.
    if (!access.ok() && access.failedAddress == address) return E_error_memory_abort;
    if (access.ok()) return E_ok;
    const uint64_t kept = access.failedAddress - address;
    std::memset(data + kept, 0, bytes - kept);
    result.error = {access.failedAddress, E_error_memory_abort};
    return E_ok;
}

OpalErrorCode TesselOpalInstance::writeMemory(const MemorySpaceInfo& space, uint64_t address,
                                              uint64_t byteWidth, uint64_t count, const MemoryAttributes&,
                                              const uint64_t* data, MemoryWriteResult& result) {
    const uint64_t bytes = byteWidth * count;
    if (!withinView(address, bytes)) return E_address_out_of_range;
    TesselFailedElements failed(kMaxListedFailures);
    const TesselAccessResult access = core_.busAccess().debugWrite(
        viewOf(space), address, reinterpret_cast<const uint8_t*>(data), bytes, byteWidth, &failed);
    // No element written: the write failed. Some: each failed element is
    // reported by its address and the code of an aborted access, as long as
    // their list stays within what one answer may list.
    if (access.ok() || access.failedElements == count) return accessCode(access);
    if (access.failedElements > kMaxListedFailures) {
        result.refusal = std::to_string(access.failedElements) + " of " + std::to_string(count) +
                         " elements failed, the first at " +
                         opal::r0main::formatHexNumber(access.failedAddress, 8, true, false) +
                         ": an answer lists at most " + std::to_string(kMaxListedFailures) +
                         "; the others were written";
        return E_error_memory_abort;
    }
    result.error.reserve(2 * failed.listed());
    failed.forEach([&](uint64_t element) {
        result.error.push_back(element);
        result.error.push_back(E_error_memory_abort);
    });
    return E_ok;
}

}  // namespace velk
