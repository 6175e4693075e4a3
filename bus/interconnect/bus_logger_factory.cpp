/*
 * Describes the bus logger and its parameters, and creates instances. The one entry registered
 * here is also what the logger reads back to build its own parameter store.
 */
#include "bus/interconnect/bus_logger.h"
#include "bus/master/bus_logger_factory.h"
#include "bus/protocol/component_description.h"
#include "debug/core/qedi_parameter_records.h"

namespace qfx {

namespace {

// These names must match the strings the QFXBusLogger constructor looks up, or a setting would not
// reach its flag.
constexpr ParameterRow kLoggerParameters[] = {
    {"trace_snoops", quorix::QEDI_PARAM_BOOL, 0, 0, 0, "Enable tracing of ACE snoop requests"},
    {"trace_debug", quorix::QEDI_PARAM_BOOL, 0, 0, 0, "Enable tracing of debug transactions"},
};

constexpr ComponentDescriptionRow kLoggerDescription{
    "QFXBusLogger", "unreleased", "Bus Logger", "Bus", kLoggerParameters, std::size(kLoggerParameters)};

}  // namespace

QFXBusLoggerFactory::QFXBusLoggerFactory() {
    addInstanceInfo(describedEntry(kLoggerDescription), "");
}

loom::ComponentBase* QFXBusLoggerFactory::instantiate(const std::string& name,
                                                      loom::SimulationEngine* context,
                                                      const loom::Params& params) {
    return new QFXBusLogger(name, context, params);
}

// The caller gives the factory back with release(), as the logger's constructor does.
QFXBusLoggerFactory* createQFXBusLoggerFactory() {
    return new QFXBusLoggerFactory();
}

}  // namespace qfx
