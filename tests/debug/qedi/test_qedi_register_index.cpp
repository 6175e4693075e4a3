#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/qedi/qedi_register_index.h"

namespace {

std::vector<uint32_t> registersOf(const loom::QEDIRegisterIndex& index, uint32_t number) {
    const loom::QEDIRegisterIndex::Registers registers = index.of(number);
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < registers.size(); ++i) out.push_back(registers[i]);
    return out;
}

// Numbers added out of order and repeated: each number lists its registers
// in the order they were added, whatever came between.
TEST(QEDIRegisterIndex, EachNumberKeepsItsRegistersInTheOrderAdded) {
    loom::QEDIRegisterIndex index;
    const std::pair<uint32_t, uint32_t> added[] = {{5, 0}, {2, 1}, {5, 2}, {9, 3}, {2, 4}, {5, 5}, {0, 6}};
    for (const auto& [number, registerIndex] : added) index.add(number, registerIndex);
    const struct {
        uint32_t number;
        std::vector<uint32_t> registers;
    } expected[] = {{0, {6}}, {2, {1, 4}}, {5, {0, 2, 5}}, {9, {3}}, {7, {}}, {10, {}}};
    for (const auto& row : expected) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(registersOf(index, row.number), row.registers);
        EXPECT_EQ(index.of(row.number).empty(), row.registers.empty());
    }
    EXPECT_EQ(index.of(5).front(), 0u);
}

}  // namespace
