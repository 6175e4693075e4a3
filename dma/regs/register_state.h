// What every register object holds besides its value, and the read and write
// paths of the callback registers: shared, non-template code behind
// RegisterCore, RegisterCallbacks and the thin Register<T> and
// CallbackRegister<T> templates.
#pragma once

#include <cstdint>
#include <string>

#include "dma/regs/register_callback.h"

namespace ns_uvo_dmac {

using WriteCallback = RegisterCallback<void(std::uint32_t)>;
using ReadCallback = RegisterCallback<std::uint32_t(std::uint32_t)>;

struct RegisterState {
    RegisterState(const std::string& name, const std::string& description, std::uint32_t resetValue,
                  bool secureOnly, bool privilegedOnly);
    ~RegisterState();

    std::string name;
    std::string description;
    std::uint32_t resetValue;
    bool secureOnly;
    bool privilegedOnly;
};

// Built inline (no constructor of its own): a call out of line in each
// CallbackRegister<T> constructor would keep Register<T>'s vtable and
// destructors alive, one more set per value type.
struct CallbackState {
    // The read callback's result for the stored value, else the stored value.
    std::uint32_t read(std::uint32_t stored) const { return readCallback ? readCallback(stored) : stored; }
    // To the write callback when set (nothing stored, the lock not consulted),
    // else into `stored` unless locked.
    void write(std::uint32_t& stored, std::uint32_t written) const {
        if (writeCallback) {
            writeCallback(written);
        } else if (!writeLock) {
            stored = written;
        }
    }

    bool writeLock = false;
    WriteCallback writeCallback;
    ReadCallback readCallback;
};

}  // namespace ns_uvo_dmac
