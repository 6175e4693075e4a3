// The words of a composite's wiring .def files, turned into WiringRow
// initialisers (wiring_rows.h). Include just before the .def files, inside
// the composite's namespace where `ownPortRow(name)` gives the row of an own
// port, and include wiring_row_macros_end.h after them:
//   ZRK_LINK(n, from, to)          the From end bound to the To end
//   ZRK_LOOP(n, runs, from, to)    the same for each element 0 to runs - 1
//   ZRK_WINDOW(n, decoder, low, high, target low, target high, to)
//                                  a window declared on the decoder (the
//                                  newest holding an address wins), its
//                                  master port bound to the To end
// Ends: OWN(port), OWN_AT(port, element), OWN_EACH(port) for the
// composite's own ports; CHILD(instance, port), CHILD_AT(instance, port,
// element), CHILD_EACH(instance, port) for its children's.
// No include guard: each wiring table includes it once.

// clang-format off
#define OWN(port) ownEnd(ownPortRow(#port), #port)
#define OWN_AT(port, element) ownElement(ownPortRow(#port), #port, element)
#define OWN_EACH(port) ownEach(ownPortRow(#port), #port)
#define CHILD(instance, port) childEnd(#instance, #port)
#define CHILD_AT(instance, port, element) childElement(#instance, #port, element)
#define CHILD_EACH(instance, port) childEach(#instance, #port)
#define ZRK_LINK(n, from, to) linkRow(n, from, to),
#define ZRK_LOOP(n, runs, from, to) loopRow(n, runs, from, to),
#define ZRK_WINDOW(n, decoder, low, high, targetLow, targetHigh, to) \
    windowRow(n, #decoder, low, high, targetLow, targetHigh, to),
// clang-format on
