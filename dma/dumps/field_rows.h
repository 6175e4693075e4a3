// The row grammar of the field tables (the *.def files):
//   DMA_REGISTER(group, register, fields)  one register type, printed under its
//                                          short name `register`;
//   DMA_FIELD(name, high, low)             a field of bits high:low, written directly;
//   DMA_PRINTED_FIELD(name, high, low)     a field written through printBoolField
//                                          (one bit) or printUnsignedField.
// Fields come in ascending bit order. Register and field names may be built by
// macros (the control blocks' prefixes), so a reader stringifies and pastes
// them through DMA_STR and DMA_CAT, never with # or ## directly.
#pragma once

#define DMA_STR_(x) #x
#define DMA_STR(x) DMA_STR_(x)
#define DMA_CAT_(a, b) a##b
#define DMA_CAT(a, b) DMA_CAT_(a, b)
