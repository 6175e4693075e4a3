/*
 * Pairs the HLX-200's type name with its port table in the one row its port-only wrapper receives.
 */
#include "platform/hlx200/hlx200_port_only.h"

#include <iterator>

#include "platform/hlx200/hlx200_ports.h"
#include "platform/hlx200/hlx200_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::PortOnlyRow kHLX200Ports = {kHLX200TypeName, hlx200::kPortRows, std::size(hlx200::kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
