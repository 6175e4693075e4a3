/*
 * Checks the text that register dumps are made of, first from the two field printers alone and
 * then from dumpRegister with whole tables. Fields marked Printer and fields marked Direct have to
 * give the same text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "dma/dumps/register_dump.h"

namespace ns_uvo_dmac {
namespace {

TEST(FieldPrinters, WriteNameColonAndValueWithoutABlank) {
    struct Case {
        int (*print)(const char*, std::ostream&, std::uint32_t);
        std::uint32_t value;
        const char* text;
    };
    // Adapts printBoolField to the function pointer type of Case. The cast keeps the low byte, so
    // 0x100 arrives as 0, while 0x7F stays nonzero and prints as 1.
    const auto boolPrinter = [](const char* name, std::ostream& out, std::uint32_t value) {
        return printBoolField(name, out, static_cast<std::uint8_t>(value));
    };
    const Case cases[] = {
        {printUnsignedField, 0, "F:0"}, {printUnsignedField, 0xFFFFFFFF, "F:4294967295"},
        {boolPrinter, 1, "F:1"},        {boolPrinter, 0x7F, "F:1"},
        {boolPrinter, 0, "F:0"},        {boolPrinter, 0x100, "F:0"},  // only the low byte counts
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        // Both printers return 1 for each of these values.
        EXPECT_EQ(c.print("F", out, c.value), 1);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(RegisterDump, PrinterFieldsGiveTheDirectText) {
    constexpr RegisterField direct[] = {{"ENABLE", 0, 1, FieldPrint::Direct},
                                        {"WIDTH", 4, 5, FieldPrint::Direct},
                                        {"TOP", 31, 1, FieldPrint::Direct}};
    constexpr RegisterField printed[] = {{"ENABLE", 0, 1, FieldPrint::Printer},
                                         {"WIDTH", 4, 5, FieldPrint::Printer},
                                         {"TOP", 31, 1, FieldPrint::Printer}};
    for (std::uint32_t value : {0x00000000u, 0x800001F1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(dumpRegister(FieldTable("R", printed), value),
                  dumpRegister(FieldTable("R", direct), value));
    }
    // The loop only compares the two ways with each other, so this fixes the text itself. In
    // 0x800001F1 bit 0 is 1, the five bits from bit 4 up are 0x1F = 31, and bit 31 is 1.
    EXPECT_EQ(dumpRegister(FieldTable("R", printed), 0x800001F1u), "R:[ ENABLE:1 WIDTH:31 TOP:1 ]");
}

}  // namespace
}  // namespace ns_uvo_dmac
