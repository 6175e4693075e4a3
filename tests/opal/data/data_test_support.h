/*
 * Gives tests of OpalInstanceMemory a memory to work on and records what reaches it. MemoryFixture
 * installs a MemoryModel's delegates into the add-on and then adds the spaces and translations
 * that use them. A call to the add-on can thus end in the model, which logs it and answers from
 * its byte array or with fixed data. Tests can steer the answers through the fail codes and error
 * lists, and look at the bytes and the log afterwards.
 */
#pragma once
// A component whose memory stands behind a memory add-on on the test's
// target instance: a small byte array read and written by its delegates,
// which log each call as one line.

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "opal/data/opal_instance_memory.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_data_test {

using namespace opal_services_test;

// Words, or attribute names, as "a,b,c".
template <class Allocator = std::allocator<uint64_t>>
std::string joined(const std::vector<uint64_t, Allocator>& words) {
    std::string text;
    for (uint64_t word : words) {
        // Room for a comma, 0x, sixteen digits and the closing zero, 20 characters in all. The
        // list {0x10, 8} gives "0x10,0x8".
        char number[24];
        std::snprintf(number, sizeof number, "%s0x%" PRIx64, text.empty() ? "" : ",", word);
        text += number;
    }
    return text;
}

inline std::string joinedNames(const MemoryAttributes& attributes) {
    std::string text;
    for (const auto& entry : attributes) text += (text.empty() ? "" : ",") + entry.first;
    return text;
}

// 64 KiB of bytes; reads beyond read zeros, writes beyond are dropped.
struct MemoryModel {
    OpalErrorCode read(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth, uint64_t count,
                       const MemoryAttributes& attributes, MemoryReadResult& result) {
        // Logged before the failure check, so a call that is made to fail still appears.
        log.push_back("read " + space.name + " " + joined({address, byteWidth, count}) + " {" +
                      joinedNames(attributes) + "}");
        if (failRead != E_ok) return failRead;
        // Rounded up to whole words: five elements of two bytes are 10 bytes and take two words.
        // Starting from zero matters, because the loop ORs bytes in and the unused top bytes must
        // stay clear.
        result.data.assign((byteWidth * count + 7) / 8, 0);
        // Elements are packed without gaps, lowest address in the lowest byte, whatever endianness
        // the space states: bytes 0x34, 0x12 give 0x1234.
        for (uint64_t k = 0; k < byteWidth * count; ++k)
            result.data[k / 8] |= uint64_t{byteAt(address + k)} << (8 * (k % 8));
        // These errors go out beside the data with E_ok, unlike failRead, which returns before
        // result is touched.
        result.error = readErrors;
        return E_ok;
    }

    OpalErrorCode write(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth, uint64_t count,
                        const MemoryAttributes& attributes, const uint64_t* data, MemoryWriteResult& result) {
        // data carries no length of its own, so the caller has to provide this many words.
        const std::vector<uint64_t> words(data, data + (byteWidth * count + 7) / 8);
        log.push_back("write " + space.name + " " + joined({address, byteWidth, count}) + " {" +
                      joinedNames(attributes) + "} " + joined(words));
        if (failWrite != E_ok) return failWrite;
        for (uint64_t k = 0; k < byteWidth * count; ++k) {
            if (address + k < bytes.size())
                bytes[address + k] = static_cast<uint8_t>(words[k / 8] >> (8 * (k % 8)));
        }
        // The bytes are stored even when writeErrors is set; only failWrite leaves the memory as
        // it was.
        result.error = writeErrors;
        return E_ok;
    }

    OpalErrorCode translate(uint64_t inSpaceId, uint64_t address, uint64_t outSpaceId,
                            std::vector<uint64_t>& addresses) {
        log.push_back("translate " + joined({inSpaceId, address, outSpaceId}));
        // Replaces the list with two addresses, so a translation with more than one result is
        // covered: 0x10 gives 0x1010 and 0x2010.
        addresses = {address + 0x1000, address + 0x2000};
        return E_ok;
    }

    OpalErrorCode sideband(const MemorySpaceInfo& space, uint64_t address, const MemoryAttributes&,
                           const std::vector<std::string>& names, MemoryAttributes& result) {
        // Only the number of names is logged, and both attributes are returned whichever names
        // were asked for.
        log.push_back("sideband " + space.name + " " + joined({address, names.size()}));
        result["zone"] = OpalValue::fromString("low");
        result["region"] = OpalValue::fromString(space.name);
        return E_ok;
    }

    uint8_t byteAt(uint64_t address) const { return address < bytes.size() ? bytes[address] : 0; }

    // Hands the add-on this model's delegates for the spaces and
    // translations added next.
    void install(OpalInstanceMemory& memory) {
        // The lambdas capture nothing and get the model back through the pointer, so the model has
        // to stay at this address while the add-on can call it.
        memory.setReadDelegate(this, [](void* self, const MemorySpaceInfo& space, uint64_t address,
                                        uint64_t width, uint64_t count, const MemoryAttributes& attributes,
                                        MemoryReadResult& result) {
            return static_cast<MemoryModel*>(self)->read(space, address, width, count, attributes, result);
        });
        memory.setWriteDelegate(this, [](void* self, const MemorySpaceInfo& space, uint64_t address,
                                         uint64_t width, uint64_t count, const MemoryAttributes& attributes,
                                         const uint64_t* data, MemoryWriteResult& result) {
            return static_cast<MemoryModel*>(self)->write(space, address, width, count, attributes, data,
                                                          result);
        });
        memory.setTranslateDelegate(this, [](void* self, uint64_t in, uint64_t address, uint64_t out,
                                             std::vector<uint64_t>& addresses) {
            return static_cast<MemoryModel*>(self)->translate(in, address, out, addresses);
        });
        memory.setSidebandDelegate(this, [](void* self, const MemorySpaceInfo& space, uint64_t address,
                                            const MemoryAttributes& attributes,
                                            const std::vector<std::string>& names, MemoryAttributes& result) {
            return static_cast<MemoryModel*>(self)->sideband(space, address, attributes, names, result);
        });
    }

    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000);
    std::vector<std::string> log;
    OpalErrorCode failRead = E_ok;
    OpalErrorCode failWrite = E_ok;
    std::vector<uint64_t> readErrors;
    std::vector<uint64_t> writeErrors;
};

// The target with a memory add-on whose space 0 "ram" (minAddr 5, maxAddr
// 0xFFFF, attributes "level" NumberS64 and "priv" Boolean) and space 1
// "flat" (every default) are the model's; translations 0 -> 1 (the model's,
// then a failing one) and 1 -> 0 (failing).
struct MemoryFixture : AddonFixture {
    MemoryFixture() {
        // Comes first because the delegates apply to what is added after it; a space added earlier
        // would not reach the model.
        model.install(memory);
        MemorySpaceInfo& ram = memory.addMemorySpace("ram").info;
        ram.description = "RAM";
        // The model does not check these limits, so a read of this space below 5 that shows up in
        // the log was let through by the add-on.
        ram.minAddr = 5;
        ram.maxAddr = 0xFFFF;
        ram.endianness = "little";
        ram.attrib["priv"].type = "Boolean";
        ram.attrib["level"].type = "NumberS64";
        ram.attribDefaults["priv"] = OpalValue::fromBool(false);
        ram.supportedByteWidths = 0xF;
        memory.addMemorySpace("flat");
        memory.addAddressTranslation(0, 1, "ram to flat");
        // A second translation of the pair is listed but never used.
        memory.setTranslateDelegate(nullptr, [](void*, uint64_t, uint64_t, uint64_t, std::vector<uint64_t>&) {
            return E_internal_error;
        });
        memory.addAddressTranslation(0, 1, "second");
        memory.addAddressTranslation(1, 0, std::string());
    }

    OpalInstanceMemory memory{&target};
    MemoryModel model;
};

}  // namespace opal_data_test
