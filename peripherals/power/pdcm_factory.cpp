/*
 * Describes the power dependency matrix and its one integer parameter to the debug interface, and
 * creates the factory that carries this description.
 */
#include "peripherals/power/pdcm_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

const quorix::QEDIParameterInfo_t kPDCMParameters[] = {
    {0, "ppu_version", quorix::QEDI_PARAM_INT,
     "The target PPU version (0: v0.8 based PPU, 1: v1.1 based PPU)", 0, 0, 1, 0, "0"},
};

// The parameter count comes from the table's size, so it follows when a row is added.
const quorix::QEDITargetInfo_t kPDCMTarget("PDCM", "unreleased",
                                           "VELK Power Dependency Control Matrix (PDCM) model", "Peripheral",
                                           static_cast<uint32_t>(std::size(kPDCMParameters)));

}  // namespace

PDCMComponentFactory::PDCMComponentFactory() : SingleEntryFactory(kPDCMTarget, kPDCMParameters) {}

PDCMComponentFactory* create_PDCM_factory() {
    return new PDCMComponentFactory;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
