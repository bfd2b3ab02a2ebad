#pragma once

// QUILLET_ADDRESS_SANITIZER is defined in a build with the address sanitizer, which reserves
// address space of its own and handles some signals before the program does.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLET_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLET_ADDRESS_SANITIZER
#endif
#endif
