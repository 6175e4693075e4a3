// The types that behaviour signatures name. Records and interfaces travel by
// pointer or reference, so declarations are enough; types whose names hold a
// comma get a single-token alias for the behaviour tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "debug/core/params.h"
#include "debug/core/qedi_breakpoint_records.h"  // QEDIBptConfigure_t
#include "debug/core/qedi_return.h"
#include "framework/port/port_enumeration.h"  // loom::PortMap

namespace quorix {
class CAInterface;
class QEDI;
class QEDIDisassembler;
struct QEDIParameterInfo_t;
struct QEDIParameterValue_t;
struct QEDIFactoryErrorMessage_t;
struct QEDITargetFeatures_t;
struct QEDITargetInfo_t;
struct QEDIBptRequest_t;
struct QEDIBptDescription_t;
}  // namespace quorix

namespace cp {
class SerializationInterface;
}  // namespace cp

namespace loom {

class SimulationEngine;
class Runnable;
struct SchedulerThreadParameters;

namespace v1_scheduler {
class FrequencySource;
}  // namespace v1_scheduler

// The level of a single-bit line (`loom::Signal::State`).
enum class SignalState : int32_t {
    Asserted = 0,
    Released = 1,
};

// Debug interfaces by hierarchical instance path.
using InterfaceMap = std::map<std::string, quorix::CAInterface*>;
using TextMap = std::map<std::string, std::string>;

}  // namespace loom
