/*
 * Keeps the core's parameters in one table with two users: describe() copies its rows into the
 * factory's metadata, and tesselCoreDescription() points the component at the same rows. Both take
 * the version from the type's generated adapter row.
 */
#include "cores/tessel_core_parameters.h"

#include "debug/adapter/generated_adapter_rows.h"
#include "framework/composite/composite_properties.h"
#include "framework/component/loom_composer_component.h"

#include <iterator>

namespace velk {

namespace {

using loom::CompositeParameterKind;

// The ids are those of the top's filters of the cores, less its two high
// bits, so that the parameter proxies in front of the cores find them.
constexpr loom::CompositeParameterRow kParameters[] = {
    {"INITNSVTOR", 0x10000002, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFF80, 0x0, nullptr,
     "Non-Secure vector-table offset at reset", false},
    {"INITSVTOR", 0x10000003, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFF80, 0x10000000, nullptr,
     "Secure vector-table offset at reset", false},
    {"NUMIRQ", 0x10000004, CompositeParameterKind::kInt, 0, false, 1, 480, 32, nullptr,
     "Number of user interrupts", false},
    {"SAU", 0x10000005, CompositeParameterKind::kInt, 0, false, 0x0, 0x8, 0x8, nullptr,
     "Number of SAU regions (0 => no SAU)", false},
    {"master_id", 0x10000006, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFFFF, 0x0, nullptr,
     "Master ID presented in bus transactions", false},
};
// A row added to the table or to TesselParameterRow alone stops the build. Order is not compared,
// so keep both in the same sequence.
static_assert(std::size(kParameters) == kTesselParameterCount);

// The ids of kParameters again, in row order; keep the two in step.
constexpr uint32_t kAccessorOrder[] = {0x10000002, 0x10000003, 0x10000004, 0x10000005, 0x10000006};

const char* tesselVersion() {
    // Relies on a generated row existing for kTesselTypeName, as the result is dereferenced at
    // once.
    return loom::findGeneratedAdapterRow(kTesselTypeName)->version;
}

}  // namespace

void TesselTargetInfo::describe() {
    setCoreInfo(kTesselTypeName, "Tessel-Z44 processor core", "");
    setVersion(tesselVersion());
    // addIntParameter is given no id. This first one is passed, and the table's ids run on from it
    // without a gap, 0x10000002 to 0x10000006.
    setFirstParameterId(kParameters[0].id);
    for (const loom::CompositeParameterRow& p : kParameters)
        addIntParameter(p.name, p.minimum, p.maximum, p.defaultValue, p.isRunTime, p.description);
}

const loom::CompositeDescription& tesselCoreDescription() {
    // Static because the description stores just the pointer properties.data(), which has to
    // outlive this call.
    static const auto properties = loom::compositeProperties(
        {kTesselTypeName, "Core", "Tessel-Z44 processor core", "", tesselVersion(), "1", ".elf"});
    static const loom::CompositeDescription description = {
        kTesselTypeName, properties.data(),         kParameters, std::size(kParameters),
        kAccessorOrder,  std::size(kAccessorOrder), nullptr,     0};
    return description;
}

}  // namespace velk
