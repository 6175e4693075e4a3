// One parameter as a factory publishes it, found by its dotted path without
// building the factory's entry list: a generated factory walks from its row
// to the named child only, applying each parent's filter on the way out.
#pragma once

#include <optional>
#include <string>

#include "debug/core/component_factory.h"
#include "debug/core/qedi_parameter_records.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The record that `factory`'s entry list gives for `path` (the entry's
// instance path, ".", the parameter name; the bare name for the factory's
// own), the first in list order; nothing when no entry publishes it.
std::optional<quorix::QEDIParameterInfo_t> findPublishedParameter(loom::ComponentFactory& factory,
                                                                  const std::string& path);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
