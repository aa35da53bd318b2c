#pragma once
// Whether this build checks memory with AddressSanitizer: SUITE_ADDRESS_SANITIZER is defined where it does (GCC
// says so by a macro, clang by a feature).

#if defined(__SANITIZE_ADDRESS__)
#define SUITE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_ADDRESS_SANITIZER 1
#endif
#endif
