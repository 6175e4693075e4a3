// The interface root: every service is found by name and minimum revision.
#pragma once

#include <cstdint>

namespace quorix {

class CAInterface {
public:
    virtual ~CAInterface() = default;
    // The interface named `name` whose revision is at least `minRevision`, or
    // null. When found and `revision` is not null, the actual revision is
    // stored there.
    virtual CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) = 0;
};

}  // namespace quorix
