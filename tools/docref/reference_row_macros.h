// The words of a device's reference rows (its <device>_reference.def),
// turned into RegisterRow initialisers. Include just before the .def file
// inside an array of RegisterRow, and reference_row_macros_end.h after it:
//   ZRK_REF_REGISTER(offset, name, access, reset, note, fields)
//   ZRK_REF_REGISTER_BY_TYPE(offset, name, access, reset below type 2,
//                            reset from type 2, note, fields)
//   ZRK_REF_REGISTER16(offset, name, access, reset, note, fields)
//   ZRK_REF_BANKED_REGISTER16(bank, offset, name, access, reset, note, fields)
//                            a 16-bit register, or one seen in one bank
//   ZRK_REF_IDENTIFICATION(part, revision, pidr3, designer layout)
//   ZRK_REF_IDENTIFICATION_FROM_TYPE_2(...)  the same, reading 0 below type 2
// Notes: Plain, Live, ReadEffect, Setting (reference_rows.h).
// No include guard: each table includes it once.

// clang-format off
#define ZRK_REF_REGISTER(offset, name, access, reset, note, fields) \
    {RegisterRow::Register, offset, name, access, reset, reset, Note::note, fields, {}, 4, kNoBank},
#define ZRK_REF_REGISTER16(offset, name, access, reset, note, fields) \
    {RegisterRow::Register, offset, name, access, reset, reset, Note::note, fields, {}, 2, kNoBank},
#define ZRK_REF_BANKED_REGISTER16(bank, offset, name, access, reset, note, fields) \
    {RegisterRow::Register, offset, name, access, reset, reset, Note::note, fields, {}, 2, bank},
#define ZRK_REF_REGISTER_BY_TYPE(offset, name, access, reset, resetFromType2, note, fields) \
    {RegisterRow::Register, offset, name, access, reset, resetFromType2, Note::note, fields, {}, 4, kNoBank},
#define ZRK_REF_IDENTIFICATION_ROW(kind, part, revision, pidr3, layout) \
    {RegisterRow::kind, 0xFD0, "PIDR4..CIDR3", "RO", 0, 0, Note::Plain, \
     "identification: part number, revision and designer in PIDR0 to PIDR4, component class in CIDR0 to CIDR3", \
     {part, revision, pidr3, 0, loom::periph::DesignerLayout::layout}, 4, kNoBank},
#define ZRK_REF_IDENTIFICATION(part, revision, pidr3, layout) \
    ZRK_REF_IDENTIFICATION_ROW(Identification, part, revision, pidr3, layout)
#define ZRK_REF_IDENTIFICATION_FROM_TYPE_2(part, revision, pidr3, layout) \
    ZRK_REF_IDENTIFICATION_ROW(IdentificationFromType2, part, revision, pidr3, layout)
// clang-format on
