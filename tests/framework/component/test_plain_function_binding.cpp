// Plain functions held as bindings.
#include <gtest/gtest.h>

#include "framework/component/plain_function_binding.h"

namespace {

// The weights differ so that swapped arguments show: 1, 2, 3 give 1 + 4 + 9 = 14, but 2, 1, 3
// would give 13.
uint32_t readRegister(uint64_t address, uint64_t data, uint32_t width) {
    return static_cast<uint32_t>(address + data * 2 + width * 3);
}

// The id fills the upper 32 bits and the value is cut to its lower 32, so 0x123456789 contributes
// 0x23456789.
uint64_t readField(uint32_t id, uint64_t value) {
    return (static_cast<uint64_t>(id) << 32) | (value & 0xFFFFFFFF);
}

TEST(PlainFunctionBinding, NullFunctionGivesAnEmptyBinding) {
    // Both fields start out non-null, so the comparison below shows that they are cleared and not
    // just left alone.
    loom::Binding record{reinterpret_cast<void*>(1), reinterpret_cast<loom::GenericFunction>(&readField)};
    EXPECT_EQ(&loom::makeAccessDelegate9(record, nullptr), &record);
    EXPECT_EQ(record, loom::Binding{});
}

TEST(PlainFunctionBinding, CallsTheFunctionWithTheArguments) {
    loom::Binding reader;
    loom::makeAccessDelegate0(reader, &readRegister);
    // The function's own address is kept in the object field.
    EXPECT_EQ(reader.object, reinterpret_cast<void*>(&readRegister));
    EXPECT_EQ((loom::callPlainFunctionBinding<uint32_t, uint64_t, uint64_t, uint32_t>(reader, 1, 2, 3)), 14u);

    loom::Binding field;
    loom::makeAccessDelegate9(field, &readField);
    EXPECT_EQ((loom::callPlainFunctionBinding<uint64_t, uint32_t, uint64_t>(field, 0xFFFFFFFF, 0x123456789)),
              0xFFFFFFFF23456789ull);
}

}  // namespace
