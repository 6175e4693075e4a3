// The restricted second debug interface of a component, "quorix.SQEDI2":
// target information, errors, parameters, registers, memory, breakpoints, the
// instruction count and a stop request reach the owning debug interface;
// everything else is refused.
#pragma once

#include "debug/qedi/qedi_all_unsupported.h"

namespace loom {

class QEDIBase;

class SQEDI : public quorix::QEDIAllUnsupported {
public:
    explicit SQEDI(QEDIBase* owner) : owner_(owner) {}
    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;

private:
    QEDIBase* owner_;
};

}  // namespace loom
