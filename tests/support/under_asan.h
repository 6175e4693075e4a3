#pragma once
// ZRK_UNDER_ASAN is defined where AddressSanitizer instruments the build:
// clang names it through __has_feature, gcc through a macro.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZRK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZRK_UNDER_ASAN)
#define ZRK_UNDER_ASAN 1
#endif
