// The program's top SystemC module: the export layer's subsystem base over
// the top platform component's factory.
#pragma once

#include "rvx/framework/rvx_xsm_base.h"

#include <systemc>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kPlatformName = "ZRK_TQB2_Tessel_Z44_UVO";

class rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    explicit rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO(const sc_core::sc_module_name& name);

    const char* kind() const override { return "rvx_xsm_ZRK_TQB2_Tessel_Z44_UVO"; }

    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
