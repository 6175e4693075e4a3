#pragma once
// What instances keep on behalf of debuggers in other processes, apart from
// event buffers (proxy functions, breakpoints): each thing counts against
// the connection of the instance that asked for it, within a bound per
// connection, and its share comes back when the thing goes. The router of
// the process implements it once for every instance, whichever library
// serves the instance; it forgets a connection's count when it closes.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace opal {
namespace r0main {

class OpalPeerKeep : public std::enable_shared_from_this<OpalPeerKeep> {
public:
    // Bytes taken for one thing until it is destroyed (or moved from).
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();
        // Whether it counts for a connection of another process.
        bool counted() const { return bytes_ != 0; }

    private:
        friend class OpalPeerKeep;
        std::shared_ptr<OpalPeerKeep> keep_;
        uint64_t connection_ = 0;
        size_t bytes_ = 0;
    };

    virtual ~OpalPeerKeep() = default;

    // Takes bytes for the connection that ownerInstId is registered on into
    // share when the connection stays within its bound; else false. An
    // owner on no connection of another process takes nothing and succeeds.
    bool take(uint64_t ownerInstId, size_t bytes, Share& share);
    // What one connection may keep.
    virtual size_t boundBytes() const = 0;

protected:
    // take's count: the owner's connection (0 for none) and whether it fits.
    virtual bool count(uint64_t ownerInstId, size_t bytes, uint64_t& connection) = 0;
    // Gives bytes back to a connection; nothing once it has closed.
    virtual void give(uint64_t connection, size_t bytes) = 0;
};

}  // namespace r0main
}  // namespace opal
