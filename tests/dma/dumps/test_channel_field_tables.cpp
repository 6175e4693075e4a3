/*
 * Checks the channel field tables and value types against a hand-written list of register kinds.
 * The list channel_fields.def is included several times, each time under other macro definitions,
 * to yield table pointers, counts or accessor checks. Tables and kinds are paired by index, so
 * kKinds has to follow the order of that list. Layout and dump text are checked at run time
 * through FieldTable and dumpRegister, and two accessor return types are fixed at compile time.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dma/dumps/register_dump.h"
#include "dma/regs/channel_registers.h"
#include "dma/regs/global_registers.h"
#include "tests/dma/dumps/field_table_checks.h"

namespace ns_uvo_dmac {
namespace {

// What the tests expect of one register kind. Its position in kKinds is what ties it to a table.
struct Kind {
    // Compared with the table's printed name, which carries no channel prefix.
    const char* name;
    std::uint32_t bitsPrinted;  // as the register map gives them
    bool throughPrinters;       // every field written through printBoolField or printUnsignedField
};

// The channel register kinds in the channel's register order.
const Kind kKinds[] = {
    {"CH_CMD", 0x0177003F, false},          {"CH_STATUS", 0x073F070F, true},
    {"CH_INTREN", 0x0000070F, false},       {"CH_CTRL", 0x3FFC7EF7, false},
    {"CH_SRCADDR", 0xFFFFFFFF, false},      {"CH_SRCADDRHI", 0xFFFFFFFF, false},
    {"CH_DESADDR", 0xFFFFFFFF, false},      {"CH_DESADDRHI", 0xFFFFFFFF, false},
    {"CH_XSIZE", 0xFFFFFFFF, false},        {"CH_XSIZEHI", 0xFFFFFFFF, false},
    {"CH_SRCTRANSCFG", 0x000F0FFF, false},  {"CH_DESTRANSCFG", 0x000F0FFF, false},
    {"CH_XADDRINC", 0xFFFFFFFF, false},     {"CH_YADDRSTRIDE", 0xFFFFFFFF, false},
    {"CH_FILLVAL", 0xFFFFFFFF, false},      {"CH_YSIZE", 0xFFFFFFFF, false},
    {"CH_TMPLTCFG", 0x001F1F00, false},     {"CH_SRCTMPLT", 0xFFFFFFFF, false},
    {"CH_DESTMPLT", 0xFFFFFFFF, false},     {"CH_SRCTRIGINCFG", 0x00FF0FFF, false},
    {"CH_DESTRIGINCFG", 0x00FF0FFF, false}, {"CH_TRIGOUTCFG", 0x0000033F, false},
    {"CH_GPOEN0", 0xFFFFFFFF, false},       {"CH_GPOVAL0", 0xFFFFFFFF, false},
    {"CH_STREAMINTCFG", 0x00000600, false}, {"CH_LINKATTR", 0x000003FF, false},
    {"CH_AUTOCFG", 0x0001FFFF, false},      {"CH_LINKADDR", 0xFFFFFFFD, false},
    {"CH_LINKADDRHI", 0xFFFFFFFF, false},   {"CH_GPOREAD0", 0xFFFFFFFF, false},
    {"CH_WRKREGPTR", 0x0000000F, false},    {"CH_WRKREGVAL", 0xFFFFFFFF, false},
    {"CH_ERRINFO", 0xFFFF009F, false},      {"CH_IIDR", 0xFFFFFFFF, false},
    {"CH_AIDR", 0x000000FF, false},         {"CH_USER0", 0xFFFFFFFF, false},
    {"CH_USER1", 0xFFFFFFFF, false},        {"CH_USER2", 0xFFFFFFFF, false},
    {"CH_USER3", 0xFFFFFFFF, false},        {"CH_BUILDCFG0", 0x3DFFFFFF, false},
    {"CH_BUILDCFG1", 0x03FFFFFF, true},
};

// Collects one table pointer per register, in the order of the .def list. Each DMA_REGISTER
// becomes one element of the braced list with its own trailing comma, and the field macros are
// empty so that nothing else lands between the elements.
std::vector<const FieldTable*> channelTables() {
    return {
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_REGISTER(group, reg, fields) &fieldtables::reg,
#include "dma/dumps/channel_fields.def"
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
    };
}

TEST(ChannelFieldTables, FieldsAscendWithoutOverlapAndCoverThePrintedBits) {
    const std::vector<const FieldTable*> tables = channelTables();
    // Fatal on a mismatch, since the loop indexes kKinds by table position and a longer table list
    // would run past its end.
    ASSERT_EQ(tables.size(), std::size(kKinds));
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const FieldTable& table = *tables[k];
        const Kind& kind = kKinds[k];
        SCOPED_TRACE(kind.name);
        EXPECT_STREQ(table.printedName(), kind.name);
        testing::checkFieldLayout(table, kind.bitsPrinted);
        for (const RegisterField& field : table) {
            // One flag covers the whole register, so a table that mixes both ways of printing
            // fails here.
            EXPECT_EQ(field.print, kind.throughPrinters ? FieldPrint::Printer : FieldPrint::Direct)
                << field.name;
        }
    }
}

// Reserved bits leave no trace: only reserved bits set prints what 0 prints,
// every bit set prints what the printed bits alone print.
TEST(ChannelFieldTables, ReservedBitsChangeNothing) {
    const std::vector<const FieldTable*> tables = channelTables();
    for (std::size_t k = 0; k < tables.size(); ++k) {
        SCOPED_TRACE(kKinds[k].name);
        const std::uint32_t printed = kKinds[k].bitsPrinted;
        // For CH_WRKREGPTR the printed bits are 0x0000000F, so 0xFFFFFFF0 has to dump like 0.
        EXPECT_EQ(dumpRegister(*tables[k], ~printed), dumpRegister(*tables[k], 0));
        EXPECT_EQ(dumpRegister(*tables[k], 0xFFFFFFFF), dumpRegister(*tables[k], printed));
    }
}

// Counting catches what the masks miss: one field split into two neighbours still covers the same
// bits but changes the total.
TEST(ChannelFieldTables, CountFieldsAndRegisterTypes) {
    std::size_t channelFields = 0;
    std::size_t globalFields = 0;
    std::size_t registerTypes = 0;
// Both field macros count alike. They add to whatever the name fields refers to where the list is
// included, and each block below binds it to its own counter.
#define DMA_FIELD(name, high, low) ++fields;
#define DMA_PRINTED_FIELD(name, high, low) ++fields;
#define DMA_REGISTER(group, reg, regFields) \
    ++registerTypes;                        \
    regFields
    {
        std::size_t& fields = channelFields;
#include "dma/dumps/channel_fields.def"
    }
    {
        std::size_t& fields = globalFields;
#include "dma/dumps/global_fields.def"
    }
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
    // This leaves 236 - 141 = 95 global fields, and the 78 types are 41 channel kinds plus 37
    // global registers.
    EXPECT_EQ(channelFields, 141u);
    EXPECT_EQ(channelFields + globalFields, 236u);
    EXPECT_EQ(registerTypes, 78u);
}

using Status = DMACH15::CH_STATUS_t_tmpl_namespace::CH_STATUS_t_with_accessors;
using AutoCfg = DMACH15::CH_AUTOCFG_t_tmpl_namespace::CH_AUTOCFG_t_with_accessors;
// A flag such as STAT_DONE has to return bool and a number such as CMDRESTARTCNT unsigned int.
// is_same_v rejects a type that merely converts, so a changed return type stops the build.
static_assert(std::is_same_v<decltype(std::declval<Status>().STAT_DONE()), bool>);
static_assert(std::is_same_v<decltype(std::declval<AutoCfg>().CMDRESTARTCNT()), unsigned int>);

// The sixteen groups share the accessors of a kind; one group checks them all.
TEST(ChannelValueTypes, AccessorsFollowTheFieldTables) {
// Each check expands inside its register's own block, where Value names the type under test. The
// block keeps one register's alias from clashing with the next.
#define DMA_FIELD(name, high, low) DMA_CHECK_FIELD_ACCESSORS(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low) DMA_CHECK_FIELD_ACCESSORS(name, high, low)
#define DMA_REGISTER(group, reg, fields)          \
    {                                             \
        using Value = DMA_VALUE_TYPE(group, reg); \
        fields                                    \
    }
// The group matters in this expansion, because DMA_VALUE_TYPE forms the type from group and
// register together.
#define DMA_CH_GROUP DMACH15
#include "dma/dumps/channel_fields.def"
#undef DMA_CH_GROUP
#undef DMA_REGISTER
#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
}

}  // namespace
}  // namespace ns_uvo_dmac
