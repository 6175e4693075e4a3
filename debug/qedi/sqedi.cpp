#include "debug/qedi/sqedi.h"

#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::CAInterface* SQEDI::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    return owner_->findInterface(name, minRevision, revision);
}

}  // namespace loom
