// The audio block's register window, declared once for the component
// reference: 4 KiB that answer every access without making sound. The
// device names no offset of it.
#pragma once

#include "framework/composite/register_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr loom::RegisterField kAudioWindowFields[] = {
    {31, 0, "ANY", loom::FieldAccess::ReadsZero,
     "every offset from 0x000 to 0xFFF, at any access width: reads 0, writes ignored"},
};

inline constexpr loom::RegisterRow kAudioRegisterRows[] = {
    {0x000, "WINDOW", "", loom::fieldsOf(kAudioWindowFields), 0, 0, loom::ResetNote::Plain,
     "the first word of the window; every other word answers the same"},
    {0xFFC, "WINDOW_END", "", loom::fieldsOf(kAudioWindowFields), 0, 0, loom::ResetNote::Plain,
     "the last word of the window"},
};

inline constexpr loom::RegisterTable kAudioRegisterTable = loom::tableOf(kAudioRegisterRows);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
