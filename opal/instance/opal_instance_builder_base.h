#pragma once
// What an instance sees of its builder: an object it owns from the first
// getBuilder and deletes while it is destroyed, after it has left the
// registry and before its own members go. The builder itself, with the
// add-ons it creates, lives in a higher layer.

namespace opal {
namespace r0main {

class OpalInstanceBuilderBase {
public:
    virtual ~OpalInstanceBuilderBase() = default;
};

}  // namespace r0main
}  // namespace opal
