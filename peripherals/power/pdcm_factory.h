// The factory of the power dependency control matrix, type "PDCM".
#pragma once

#include "peripherals/power/pdcm.h"
#include "debug/core/single_entry_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class PDCMComponentFactory : public loom::SingleEntryFactory<PDCM::PDCM> {
public:
    PDCMComponentFactory();
};

// A new factory holding one reference; the caller releases it.
PDCMComponentFactory* create_PDCM_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
