/*
 * Checks the global registers' field tables and value types, both reached through the macros of
 * global_fields.def. The first test gathers the tables by short name and compares their layout
 * with the expected bits in kBitsPrinted; the second expands one accessor check per field. Names
 * pair the two sides here, so the order of kBitsPrinted has no effect.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dma/regs/global_registers.h"
#include "tests/dma/dumps/field_table_checks.h"

namespace ns_uvo_dmac {
namespace {

// The bits each global register's dump prints, as its register map gives them.
const std::map<std::string, std::uint32_t> kBitsPrinted = {
    {"DMA_BUILDCFG0", 0x01F7FFF7},
    {"DMA_BUILDCFG1", 0x0101FFFF},
    {"DMA_BUILDCFG2", 0x00000F80},
    {"IIDR", 0xFFFFFFFF},
    {"AIDR", 0x000000FF},
    {"PIDR4", 0x000000FF},
    {"PIDR0", 0x000000FF},
    {"PIDR1", 0x000000FF},
    {"PIDR2", 0x000000FF},
    {"PIDR3", 0x000000FF},
    {"CIDR0", 0x000000FF},
    {"CIDR1", 0x000000FF},
    {"CIDR2", 0x000000FF},
    {"CIDR3", 0x000000FF},
    {"SCFG_CHSEC0", 0xFFFFFFFF},
    {"SCFG_TRIGINSEC0", 0xFFFFFFFF},
    {"SCFG_TRIGOUTSEC0", 0xFFFFFFFF},
    {"SCFG_CTRL", 0x80000003},
    {"SCFG_INTRSTATUS", 0x00010001},
    {"SEC_CHINTRSTATUS0", 0xFFFFFFFF},
    {"SEC_STATUS", 0x000E000F},
    {"SEC_CTRL", 0xF800030F},
    {"SEC_CHPTR", 0x0000003F},
    {"SEC_CHCFG", 0x0003FFFF},
    {"SEC_STATUSPTR", 0x0000000F},
    {"SEC_STATUSVAL", 0xFFFFFFFF},
    {"SEC_SIGNALPTR", 0x0000000F},
    {"SEC_SIGNALVAL", 0xFFFFFFFF},
    {"NSEC_CHINTRSTATUS0", 0xFFFFFFFF},
    {"NSEC_STATUS", 0x000E000F},
    {"NSEC_CTRL", 0xF800030F},
    {"NSEC_CHPTR", 0x0000003F},
    {"NSEC_CHCFG", 0x0003FFFF},
    {"NSEC_STATUSPTR", 0x0000000F},
    {"NSEC_STATUSVAL", 0xFFFFFFFF},
    {"NSEC_SIGNALPTR", 0x0000000F},
    {"NSEC_SIGNALVAL", 0xFFFFFFFF},
};

TEST(GlobalFieldTables, FieldsAscendWithoutOverlapAndCoverThePrintedBits) {
    // emplace keeps the first table for a repeated short name, so a short name has to be unique
    // across the groups for each table to be checked.
    std::map<std::string, const FieldTable*> tables;
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) \
    tables.emplace(DMA_STR(reg), &DMA_VALUE_TYPE(group, reg)::fieldTable);
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD

    // With equal sizes, and each table name found in kBitsPrinted below, the two maps hold exactly
    // the same names.
    ASSERT_EQ(tables.size(), kBitsPrinted.size());
    for (const auto& [name, table] : tables) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table->printedName(), name);
        // at() throws for a name that kBitsPrinted lacks, which GoogleTest reports as a failure.
        testing::checkFieldLayout(*table, kBitsPrinted.at(name));
        for (const RegisterField& field : *table) EXPECT_EQ(field.print, FieldPrint::Direct) << field.name;
    }
}

TEST(GlobalValueTypes, AccessorsFollowTheFieldTables) {
#define DMA_FIELD(name, high, low) DMA_CHECK_FIELD_ACCESSORS(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low) DMA_CHECK_FIELD_ACCESSORS(name, high, low)
// The block gives each register its own Value alias for the field checks. The size assertion holds
// the value type to one 32-bit register word, so a data member added to it would stop the build.
#define DMA_REGISTER(group, reg, fields)          \
    {                                             \
        using Value = DMA_VALUE_TYPE(group, reg); \
        static_assert(sizeof(Value) == 4);        \
        fields                                    \
    }
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
}

}  // namespace
}  // namespace ns_uvo_dmac
