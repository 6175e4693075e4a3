// The program's top factory, alone in its object so that a test program can
// put a top of its own in its place.
#include "platform/component_types.h"
#include "platform/top/top_factory.h"

loom::ComponentFactory* new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory() {
    using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
    return new ZRK_TQB2_Tessel_Z44_UVO_ComponentFactoryClass<kPlatformComponentTypes>;
}
