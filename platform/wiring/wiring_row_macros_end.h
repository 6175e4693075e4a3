// Ends the words that wiring_row_macros.h began.
// No include guard: each wiring table includes it once.
#undef ZRK_WINDOW
#undef ZRK_LOOP
#undef ZRK_LINK
#undef CHILD_EACH
#undef CHILD_AT
#undef CHILD
#undef OWN_EACH
#undef OWN_AT
#undef OWN
