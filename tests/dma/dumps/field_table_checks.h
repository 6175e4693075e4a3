// Checks shared by the tests of every field table family.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dma/dumps/field_rows.h"
#include "dma/dumps/field_table.h"

namespace ns_uvo_dmac::testing {

// Fields ascend without overlap, lie within 32 bits and cover exactly
// `bitsPrinted`, which is also the table's read mask.
inline void checkFieldLayout(const FieldTable& table, std::uint32_t bitsPrinted) {
    unsigned nextFreeBit = 0;
    std::uint32_t covered = 0;
    for (const RegisterField& field : table) {
        EXPECT_GE(field.width, 1) << field.name;
        EXPECT_LE(field.lsb + field.width, 32) << field.name;
        EXPECT_GE(field.lsb, nextFreeBit) << field.name << " overlaps or comes out of order";
        nextFreeBit = field.lsb + field.width;
        covered |= field.mask();
    }
    EXPECT_EQ(covered, bitsPrinted);
    EXPECT_EQ(table.readMask(), covered);
}

// Every generated accessor reads its field as the table places it and
// replaces it without touching the other bits. Both work on a raw value here.
using ReadField = std::uint32_t (*)(std::uint32_t value);
using ReplaceField = std::uint32_t (*)(std::uint32_t value, std::uint32_t fieldValue);

inline void checkAccessors(const FieldTable& table, const char* name, ReadField read, ReplaceField replace) {
    SCOPED_TRACE(name);
    const RegisterField* field = nullptr;
    for (const RegisterField& candidate : table) {
        if (std::string(candidate.name) == name) field = &candidate;
    }
    ASSERT_NE(field, nullptr);
    for (std::uint32_t pattern : {0x00000000u, 0xFFFFFFFFu, 0xA5C3961Eu, 0x5A3C69E1u}) {
        EXPECT_EQ(read(pattern), field->valueIn(pattern));
        EXPECT_EQ(replace(pattern, field->valueIn(~pattern)),
                  (pattern & ~field->mask()) | (~pattern & field->mask()));
    }
}

}  // namespace ns_uvo_dmac::testing

// A field-table reader's DMA_FIELD that checks the accessors of field `name`
// of the value type named `Value` at the place of use.
#define DMA_CHECK_FIELD_ACCESSORS(name, high, low)        \
    ::ns_uvo_dmac::testing::checkAccessors(               \
        Value::fieldTable, DMA_STR(name),                 \
        [](std::uint32_t raw) -> std::uint32_t {          \
            Value v;                                      \
            v.value = raw;                                \
            return v.name();                              \
        },                                                \
        [](std::uint32_t raw, std::uint32_t fieldValue) { \
            Value v;                                      \
            v.value = raw;                                \
            v.DMA_CAT(set_, name)(fieldValue);            \
            return v.value;                               \
        });
