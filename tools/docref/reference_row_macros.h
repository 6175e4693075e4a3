// The words of a device's older reference rows (its <device>_reference.def),
// turned into loom::RegisterRow initialisers whose one field is the whole
// register, described by the row's text. Include just before the .def file
// inside an array of loom::RegisterRow, and reference_row_macros_end.h after:
//   ZRK_REF_REGISTER(offset, name, access, reset, note, text)
//   ZRK_REF_REGISTER_BY_TYPE(offset, name, access, reset below type 2,
//                            reset from type 2, note, text)
//   ZRK_REF_REGISTER16(offset, name, access, reset, note, text)
//   ZRK_REF_BANKED_REGISTER16(bank, offset, name, access, reset, note, text)
// The identification block is the kind's (reference_rows.h), so
// ZRK_REF_IDENTIFICATION rows add nothing here.
// No include guard: each table includes it once.

// clang-format off
#define ZRK_REF_ROW(offset, name, access, reset, resetFromType2, note, text, bytes, bank) \
    {offset, name, "", wholeRegister(access), reset, resetFromType2, resetNote(note), text, bytes, bank},
#define ZRK_REF_REGISTER(offset, name, access, reset, note, text) \
    ZRK_REF_ROW(offset, name, access, reset, reset, note, text, 4, -1)
#define ZRK_REF_REGISTER16(offset, name, access, reset, note, text) \
    ZRK_REF_ROW(offset, name, access, reset, reset, note, text, 2, -1)
#define ZRK_REF_BANKED_REGISTER16(bank, offset, name, access, reset, note, text) \
    ZRK_REF_ROW(offset, name, access, reset, reset, note, text, 2, bank)
#define ZRK_REF_REGISTER_BY_TYPE(offset, name, access, reset, resetFromType2, note, text) \
    ZRK_REF_ROW(offset, name, access, reset, resetFromType2, note, text, 4, -1)
#define ZRK_REF_IDENTIFICATION(part, revision, pidr3, layout)
#define ZRK_REF_IDENTIFICATION_FROM_TYPE_2(part, revision, pidr3, layout)
// clang-format on
