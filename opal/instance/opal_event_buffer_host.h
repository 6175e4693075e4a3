#pragma once
// What an instance asks of its event add-on's event buffers: whether one
// exists, the step answer built from one, and emptying one. The add-on
// implements it, so the instance needs no part of the add-on.

#include <cstdint>

namespace opal {
namespace r0main {

class OpalEventBufferHost {
public:
    virtual bool hasEventBuffer(uint64_t evBufId) const = 0;
    // The connection that made a known buffer (0: the program).
    virtual uint64_t eventBufferOwner(uint64_t evBufId) const = 0;
    // A known buffer's serial, never another buffer's of the instance (ids
    // are given again); 0 for an unknown evBufId.
    virtual uint64_t eventBufferSerial(uint64_t evBufId) const = 0;
    // The success response to requestId whose result holds the buffer's
    // events; the words stay owned by the buffer until it changes. Null for
    // an unknown evBufId.
    virtual const uint64_t* takeEventBufferResponse(uint64_t evBufId, uint64_t requestId) = 0;
    // Drops the buffer's events; an unknown evBufId is ignored.
    virtual void clearEventBuffer(uint64_t evBufId) = 0;

protected:
    ~OpalEventBufferHost() = default;
};

}  // namespace r0main
}  // namespace opal
