// Ends the words of reference_row_macros.h.
#undef ZRK_REF_REGISTER
#undef ZRK_REF_REGISTER_BY_TYPE
#undef ZRK_REF_IDENTIFICATION
