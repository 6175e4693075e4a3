/*
 * Describes the GUI poller to the component framework and builds it on request. The static
 * parameter table and target record feed the single entry that the factory registers in its
 * constructor, and instantiate() turns a name, an engine and parameters into a GUIPoll. The entry
 * holds pointers to those records, which is why they have static storage.
 */
#include "hostio/guipoll/gui_poll_factory.h"

#include <cstdint>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "hostio/guipoll/gui_poll.h"

namespace {

// has_gui follows delay_ms in the records but lies beyond the published
// count: the constructor reads it, the parameter lists do not show it.
const quorix::QEDIParameterInfo_t kGUIPollParameters[] = {
    {1, "delay_ms", quorix::QEDI_PARAM_INT, "GUI update period in ms", 0, 0, 4294967295, 50, ""},
    {2, "has_gui", quorix::QEDI_PARAM_BOOL, "GUI is enabled", 0, 0, 1, 1, ""},
};
// Used by the target record and the factory entry alike, so both publish the same number of rows.
constexpr uint32_t kGUIPollParameterCount = 1;

const quorix::QEDITargetInfo_t kGUIPollTarget(
    kGUIPollType, kGUIPollVersion, "Loom Composer component that encapsulates GUI polling support.", "Target",
    kGUIPollParameterCount);

class GUIPollFactory : public loom::GLRComponentFactory {
public:
    GUIPollFactory() {
        loom::ComponentInstanceInfo entry;
        entry.targetInfo = &kGUIPollTarget;
        entry.parameterCount = kGUIPollParameterCount;
        entry.parameterInfos = kGUIPollParameters;
        addInstanceInfo(entry, "");
    }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        // The factory keeps no pointer to the new component.
        return new GUIPoll(name, engine, params);
    }
};

}  // namespace

loom::ComponentFactory* makeGUIPollFactory() {
    return new GUIPollFactory;
}
