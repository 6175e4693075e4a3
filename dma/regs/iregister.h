// The interface of one register object of the DMA controller.
#pragma once

#include <cstdint>
#include <string>

namespace ns_uvo_dmac {

// Forbids copying (and so moving) of everything derived from it.
class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

// The getters come privileged first, the setters secure first.
class IRegister : private noncopyable {
public:
    virtual std::uint32_t read() const = 0;
    // Held by the register for its lifetime; describing the register while
    // its bank is built changes what they show.
    virtual const std::string& getDescription() const = 0;
    virtual const std::string& getName() const = 0;
    virtual bool isPrivilegedOnly() const = 0;
    virtual bool isSecureOnly() const = 0;
    // The field dump of the stored value, e.g. "CIDR3:[ PRMBL_3:177 ]".
    virtual std::string toString() const = 0;
    virtual void write(std::uint32_t value) = 0;
    virtual void reset() = 0;
    virtual std::uint32_t getResetValue() const = 0;
    virtual void setSecureOnly(bool secureOnly) = 0;
    virtual void setPrivilegedOnly(bool privilegedOnly) = 0;
    virtual ~IRegister() = default;
};

}  // namespace ns_uvo_dmac
