#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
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

struct AddOrder {
    const char* what;
    std::vector<uint32_t> numbers;  // the number of each register, in the order added
};

// Every number, each added three times (a register and two parts), in the
// given order of numbers.
std::vector<uint32_t> threeOfEach(std::vector<uint32_t> numbers) {
    std::vector<uint32_t> tripled;
    for (int round = 0; round < 3; ++round) tripled.insert(tripled.end(), numbers.begin(), numbers.end());
    return tripled;
}

std::vector<AddOrder> addOrders() {
    std::vector<uint32_t> ascending(200);
    std::iota(ascending.begin(), ascending.end(), 0u);
    std::vector<uint32_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<uint32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    return {{"ascending", ascending},
            {"descending", descending},
            {"shuffled", shuffled},
            {"ascending, repeated", threeOfEach(ascending)},
            {"descending, repeated", threeOfEach(descending)},
            {"shuffled, repeated", threeOfEach(shuffled)}};
}

// Whatever the order of adding, and whether lookups come between the adds
// (as a register's parts look their register up) or only after them, each
// number lists its registers in the order they were added.
TEST(QEDIRegisterIndex, AnyOrderOfAddingListsEachNumbersRegistersInOrder) {
    for (const AddOrder& order : addOrders()) {
        for (const bool lookUpBetween : {false, true}) {
            SCOPED_TRACE(std::string(order.what) + (lookUpBetween ? ", looked up between" : ""));
            loom::QEDIRegisterIndex index;
            std::map<uint32_t, std::vector<uint32_t>> expected;
            for (uint32_t i = 0; i < order.numbers.size(); ++i) {
                const uint32_t number = order.numbers[i];
                if (lookUpBetween) {
                    ASSERT_EQ(registersOf(index, number), expected[number]);
                }
                index.add(number, i);
                expected[number].push_back(i);
            }
            for (const auto& [number, registers] : expected) ASSERT_EQ(registersOf(index, number), registers);
            EXPECT_TRUE(index.of(200).empty());
            EXPECT_TRUE(index.of(~0u).empty());
        }
    }
}

}  // namespace
