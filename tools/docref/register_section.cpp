/*
 * Writes one device kind's section as HTML: heading, summary, board note, then a single table of
 * register rows, field rows and identification rows, then the kind's own details. writeKind sets
 * that order. For each register, writeRegister first asks instanceResets for values computed from
 * the instances, puts them in place of the row's own, and hands the result to writeRegisterLine
 * and writeField. Both write their facts twice, as data attributes for a program to read and as
 * cells for people, so a change to one form needs the same change to the other.
 */
#include "tools/docref/register_section.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/docref/board_instances.h"
#include "tools/docref/html_text.h"
#include "tools/docref/instance_resets.h"

namespace zrk::docref {
namespace {

// Why a register's value after reset is not read back, or "".
const char* reasonOf(const loom::RegisterRow& row) {
    // The result must not be null: writeRegisterLine tests its first character, and an empty
    // string leaves data-skip empty and the "not checked" remark out. There is no default case, so
    // a value outside the list falls through to the empty string.
    switch (row.note) {
        case loom::ResetNote::Plain:
            return "";
        case loom::ResetNote::Live:
            return "live: follows time or a peer";
        case loom::ResetNote::ReadEffect:
            return "reading it changes the block";
        case loom::ResetNote::Setting:
            return "follows the instance's parameters";
        case loom::ResetNote::Unreadable:
            return "written only, never read back";
    }
    return "";
}

// The row's access is asked of the row itself through access(), whereas the overload below reads a
// member of the field.
const char* accessOf(const loom::RegisterRow& row) {
    switch (row.access()) {
        case loom::RegisterAccess::ReadWrite:
            return "RW";
        case loom::RegisterAccess::ReadOnly:
            return "RO";
        case loom::RegisterAccess::WriteOnly:
            return "WO";
    }
    return "";
}

// These words go into data-access and into the cell without escaping, so they must stay free of
// characters that HTML treats specially.
const char* accessOf(const loom::RegisterField& field) {
    switch (field.access) {
        case loom::FieldAccess::ReadWrite:
            return "read-write";
        case loom::FieldAccess::ReadOnly:
            return "read-only";
        case loom::FieldAccess::WriteOneToClear:
            return "write-1-to-clear";
        case loom::FieldAccess::WriteOneToSet:
            return "write-1-to-set";
        case loom::FieldAccess::WriteOnly:
            return "write-only";
        case loom::FieldAccess::ReadsZero:
            return "reads 0";
    }
    return "";
}

// The bits of a whole register.
constexpr loom::RegisterField kWholeWord = {31, 0, "", loom::FieldAccess::ReadOnly, ""};

// The instances' values of `bits` grouped by value, in the order each value
// first appears: "<code>0x6</code> at a, b; <code>0x0</code> at c".
std::string byInstance(const InstanceValues& values, const loom::RegisterField& bits, int digits) {
    // A vector searched in order keeps the groups as they first appear; a map would sort them by
    // value.
    std::vector<std::pair<uint32_t, std::string>> groups;
    for (const auto& [path, value] : values) {
        // Narrowing to the bits comes before grouping, so instances whose registers differ only
        // outside the field share a group: for bits 7:4, 0x60 and 0x61 both count as 0x6.
        const uint32_t shown = bits.valueIn(value);
        auto group =
            std::find_if(groups.begin(), groups.end(), [shown](const auto& g) { return g.first == shown; });
        if (group == groups.end()) {
            groups.emplace_back(shown, path);
        } else {
            group->second += ", " + path;
        }
    }
    std::string text;
    for (const auto& [value, paths] : groups)
        text += (text.empty() ? "" : "; ") + ("<code>" + hex(value, digits) + "</code> at " + escaped(paths));
    return text;
}

// One register row: offset, name, access, value after reset (the row's, or
// each instance's in `perInstance`) and remark, with the data the end-to-end
// check reads back.
void writeRegisterLine(std::ostream& out, const loom::RegisterRow& row, const char* reason,
                       const InstanceValues& perInstance = {}) {
    // These two are used only when perInstance is empty; otherwise the instances' values replace
    // them in both the attributes and the cell.
    const std::string reset = hex(row.reset, 8), fromType2 = hex(row.resetFromType2, 8);
    out << "<tr class=\"register\" data-offset=\"" << hex(row.offset, 3) << "\" data-name=\""
        << escaped(row.name) << "\"";
    if (perInstance.empty()) {
        out << " data-reset=\"" << reset << "\" data-reset-from-type2=\"" << fromType2 << "\"";
    } else {
        out << " data-reset-by-instance=\"";
        // The separator test compares addresses, which works because path refers to the element
        // inside perInstance. Looping over copies would put a space before the first entry too.
        // The attribute reads as path=value pairs with a space between them.
        for (const auto& [path, value] : perInstance)
            out << (&path == &perInstance.front().first ? "" : " ") << escaped(path) << "=" << hex(value, 8);
        out << "\"";
    }
    // This attribute is written on every register row, empty where there is no reason, while
    // data-bytes and data-bank appear only for a width other than 4 bytes and for a bank of 0 or
    // more. A reader has to take their absence as 4 bytes and no bank.
    out << " data-skip=\"" << escaped(reason) << "\"";
    if (row.bytes != 4) out << " data-bytes=\"" << int{row.bytes} << "\"";
    if (row.bank >= 0) out << " data-bank=\"" << int{row.bank} << "\"";
    out << "><td><code>" << hex(row.offset, 3) << "</code>";
    if (row.bank >= 0) out << " in bank " << int{row.bank};
    out << "</td><td><b>" << escaped(row.name) << "</b>";
    if (row.bytes != 4) out << " (" << 8 * int{row.bytes} << "-bit)";
    out << "</td><td>" << accessOf(row) << "</td><td>";
    if (!perInstance.empty()) {
        out << byInstance(perInstance, kWholeWord, 8);
    } else {
        out << "<code>" << reset << "</code>";
        // The second value appears only where it differs, so a lone value holds for all platform
        // types.
        if (row.resetFromType2 != row.reset) out << "; from type 2: <code>" << fromType2 << "</code>";
    }
    out << "</td><td>" << escaped(row.remark ? row.remark : "");
    if (*reason) out << " <i>(not checked: " << escaped(reason) << ")</i>";
    out << "</td></tr>\n";
}

// A field below its register: bits, access, value after reset, meaning.
void writeField(std::ostream& out, const loom::RegisterRow& row, const loom::RegisterField& field,
                const InstanceValues& perInstance) {
    const std::string bits =
        std::to_string(field.msb) + (field.msb == field.lsb ? "" : ":" + std::to_string(field.lsb));
    // Hex digits that hold the field's width, rounded up: bits 7:4 give 3 / 4 + 1 = 1, bits 4:0
    // give 4 / 4 + 1 = 2, and bits 31:0 give 31 / 4 + 1 = 8.
    const int digits = (field.msb - field.lsb) / 4 + 1;
    const uint32_t reset = field.valueIn(row.reset), fromType2 = field.valueIn(row.resetFromType2);
    out << "<tr class=\"field\" data-offset=\"" << hex(row.offset, 3) << "\" data-msb=\"" << int{field.msb}
        << "\" data-lsb=\"" << int{field.lsb} << "\" data-access=\"" << accessOf(field) << "\" data-name=\""
        << escaped(field.name) << "\"";
    if (row.bank >= 0) out << " data-bank=\"" << int{row.bank} << "\"";
    out << "><td></td><td><code>" << bits << "</code> " << escaped(field.name) << "</td><td>"
        << accessOf(field) << "</td><td>";
    // perInstance holds whole register values; byInstance cuts this field out of each one.
    if (!perInstance.empty()) {
        out << byInstance(perInstance, field, digits);
    } else {
        out << "<code>" << hex(reset, digits) << "</code>";
        if (fromType2 != reset) out << "; from type 2: <code>" << hex(fromType2, digits) << "</code>";
    }
    out << "</td><td>" << escaped(field.meaning) << "</td></tr>\n";
}

// A register and its fields. A row that follows the instance's parameters
// gives the instances' values: one (or one from type 2 on) where they agree,
// else each instance's.
void writeRegister(std::ostream& out, const DeviceKind& kind, const loom::RegisterRow& row) {
    // There are three outcomes: nothing computed, and the row is shown as it stands; computed with
    // an empty perInstance, and the two agreed resets are shown; or computed with perInstance
    // filled, which then takes precedence over the resets.
    const InstanceResets computed = instanceResets(kind, row);
    // A copy, because the row belongs to the register table the device itself runs on.
    loom::RegisterRow shown = row;
    if (computed.computed) {
        shown.note = loom::ResetNote::Plain;  // the instances' own values are given, so they are checked
        shown.reset = computed.reset;
        shown.resetFromType2 = computed.resetFromType2;
    }
    // The reason is taken from the copy, after its note may have become Plain. Taken from row, it
    // would still mark a computed register as not checked.
    writeRegisterLine(out, shown, reasonOf(shown), computed.perInstance);
    for (const loom::RegisterField& field : shown.fields) writeField(out, shown, field, computed.perInstance);
}

// The twelve identification registers at 0xFD0 to 0xFFC, one read-only
// byte each.
constexpr loom::RegisterField kIdentificationByte[] = {{7, 0, "", loom::FieldAccess::ReadOnly, ""}};

// The values must not be null, as they are dereferenced at once; writeKind tests them before
// calling.
void writeIdentification(std::ostream& out, const IdentificationBlock& block) {
    // The names follow the offsets, not their own numbers: PIDR4 is at 0xFD0, PIDR0 at 0xFD0 + 4 *
    // 4 = 0xFE0 and CIDR3 at 0xFD0 + 4 * 11 = 0xFFC. The order must match that of
    // identificationBytes.
    static const char* const kNames[] = {"PIDR4", "PIDR5", "PIDR6", "PIDR7", "PIDR0", "PIDR1",
                                         "PIDR2", "PIDR3", "CIDR0", "CIDR1", "CIDR2", "CIDR3"};
    const auto bytes = loom::periph::identificationBytes(*block.values);
    for (size_t index = 0; index < bytes.size(); ++index) {
        // The last two values are the reset below type 2 and from type 2 on. With fromType2 the
        // first is 0, so a nonzero byte shows up as a "from type 2" value.
        loom::RegisterRow row{
            static_cast<uint32_t>(0xFD0 + 4 * index), kNames[index], "", loom::fieldsOf(kIdentificationByte),
            block.fromType2 ? 0u : bytes[index],      bytes[index]};
        row.remark = index == 0 ? "identification: part number, revision and designer in PIDR0 to PIDR4, "
                                  "component class in CIDR0 to CIDR3"
                                : "identification";
        writeRegisterLine(out, row, "");
    }
}

}  // namespace

// The anchor is the heading's id, the table's data-kind and the key of the board note, and is
// written unescaped like componentType, so both must be plain text for HTML.
void writeKind(std::ostream& out, const DeviceKind& kind) {
    out << "<h3 id=\"" << kind.anchor << "\">" << escaped(kind.title) << " (<code>" << kind.componentType
        << "</code>)</h3>\n<p>" << escaped(kind.summary) << "</p>\n";
    if (const char* note = boardNoteOf(kind.anchor))
        out << "<p class=\"board-note\"><b>On this board:</b> " << escaped(note) << "</p>\n";
    // A kind with neither registers nor identification ends here, so its details are not called
    // either.
    if (kind.registers.count == 0 && !kind.identification.values) return;
    out << "<table class=\"registers\" data-kind=\"" << kind.anchor
        << "\">\n<tr><th>offset</th><th>name / bits</th><th>access</th><th>after reset</th><th>what it "
           "does</th></tr>\n";
    for (const loom::RegisterRow& row : kind.registers) writeRegister(out, kind, row);
    if (kind.identification.values) writeIdentification(out, kind.identification);
    out << "</table>\n";
    // Called once the table is closed, so the details can open headings and tables of their own.
    if (kind.details) kind.details(out);
}

}  // namespace zrk::docref
