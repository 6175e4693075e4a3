// The base of the hand-written component factories: a factory shared by
// reference. It starts with its creator's reference; the last release
// destroys it.
#pragma once

#include <cstdint>

#include "debug/core/basic_component_factory.h"

namespace loom {

class GLRComponentFactory : public BasicComponentFactory {
public:
    // Adds a reference, which a later release drops.
    void addReference();
    // Drops one reference; destroys the factory when none is left.
    void release() override;

protected:
    // Only release destroys a shared factory.
    ~GLRComponentFactory() override = default;

private:
    uint32_t references_ = 1;
};

}  // namespace loom
