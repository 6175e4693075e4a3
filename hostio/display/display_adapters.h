// The debug adapters of the display components: the adapter of every
// generated type, with each component's row.
#pragma once

#include "debug/adapter/generated_adapter.h"
#include "hostio/display/tqb2_audio.h"
#include "hostio/display/tqb2_lcd.h"
#include "hostio/display/tqb2_touchscreen.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_LCD_QEDI
    : public loom::GeneratedAdapterOf<Component__TQB2_LCD, loom::generatedAdapterRowIndex("TQB2_LCD")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

class Component__TQB2_TouchScreen_QEDI
    : public loom::GeneratedAdapterOf<Component__TQB2_TouchScreen,
                                      loom::generatedAdapterRowIndex("TQB2_TouchScreen")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

class Component__TQB2_Audio_QEDI
    : public loom::GeneratedAdapterOf<Component__TQB2_Audio, loom::generatedAdapterRowIndex("TQB2_Audio")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
