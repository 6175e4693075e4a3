// One field covering a whole register, for the rows that do not yet list
// their fields: its access is the register's, its meaning the row's remark.
#pragma once

#include "framework/composite/register_rows.h"

namespace zrk::docref {

inline constexpr loom::RegisterField kWholeReadWrite[] = {{31, 0, "", loom::FieldAccess::ReadWrite, ""}};
inline constexpr loom::RegisterField kWholeReadOnly[] = {{31, 0, "", loom::FieldAccess::ReadOnly, ""}};
inline constexpr loom::RegisterField kWholeWriteOnly[] = {{31, 0, "", loom::FieldAccess::WriteOnly, ""}};

// "RW", "RO" or "WO".
constexpr loom::RegisterFieldList wholeRegister(const char* access) {
    if (access[0] == 'W') return loom::fieldsOf(kWholeWriteOnly);
    return access[1] == 'O' ? loom::fieldsOf(kWholeReadOnly) : loom::fieldsOf(kWholeReadWrite);
}

}  // namespace zrk::docref
