#include "debug/core/global_data.h"

#include "runtime/process_singleton.h"

namespace loom {

ParamsLogger& getGlobalData() {
    static ProcessSingleton::Pointer<GlobalData> globalData(kGlobalDataName);
    return globalData->paramsLog;
}

}  // namespace loom
