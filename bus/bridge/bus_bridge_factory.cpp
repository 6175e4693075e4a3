/*
 * Turns a component's parameters into bridge settings and creates bridges from them. The factory's
 * instantiate passes the map through readBridgeSettings, with notes going to the standard error
 * stream, and hands the result to the bridge's constructor.
 */
#include "bus/bridge/bus_bridge_factory.h"

#include <iostream>

#include "framework/property/property_ref.h"
#include "runtime/environment.h"

namespace qfx {

QFXBusBridgeImpl::Settings readBridgeSettings(const loom::Params& params, std::ostream& warnings) {
    QFXBusBridgeImpl::Settings settings;
    // The value is stored as read; raising it to the 4096-byte minimum is left to the bridge's
    // constructor.
    loom::getPropertyUInt32(loom::PropertyRef(params, "min-range-to-cache"), settings.minRangeToCache);
    std::string sharedCache;
    loom::getProperty(loom::PropertyRef(params, "dmi-cache-name"), sharedCache);
    // The name is read only to decide on this note and never reaches the settings. The presence of
    // the environment variable is enough to silence it, whatever its value.
    if (!sharedCache.empty() && !GLWEnvironmentVariables::is_env_present_noexcept(
                                    "GLINTRUN_DISABLE_IGNORED_SHARED_DMI_CACHE_MESSAGE")) {
        warnings << "Ignoring the DEPRECATED dmi-cache-name parameter "
                 << "(disable this message by setting the GLINTRUN_DISABLE_IGNORED_SHARED_DMI_CACHE_MESSAGE "
                    "environment variable)"
                 << std::endl;
    }
    loom::getProperty(loom::PropertyRef(params, "dmi-container-type"), settings.dmiContainerType);
    loom::getProperty(loom::PropertyRef(params, "counters-file-name"), settings.countersFileName);
    loom::getProperty(loom::PropertyRef(params, "dump-dmi-file-name"), settings.dumpDmiFileName);
    return settings;
}

loom::ComponentBase* BusBridgeFactory::instantiate(const std::string& name, loom::SimulationEngine* context,
                                                   const loom::Params& params) {
    return new QFXBusBridgeImpl(name, context, readBridgeSettings(params, std::cerr));
}

BusBridgeFactory* createBusBridgeFactory() {
    return new BusBridgeFactory();
}

}  // namespace qfx
