// What every header of the core needs first: the language it is written in, and which of its
// names a shared build of the library exports.
#pragma once

// __cplusplus is 202002L from C++20 on; MSVC reports it only with /Zc:__cplusplus, _MSVC_LANG always.
#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define VELLARO_CPLUSPLUS _MSVC_LANG
#else
#define VELLARO_CPLUSPLUS __cplusplus
#endif
#if VELLARO_CPLUSPLUS < 202002L
#error "The Vellaro core needs C++20: compile with -std=c++20 (CMake: the target Vellaro::core sets it)"
#endif

// The declarations between VELLARO_API_BEGIN and VELLARO_API_END are the library's interface.
// The library is compiled with hidden visibility; only its shared form makes these names
// visible again, so that the static archive linked into another shared object exports nothing.
#if defined(VELLARO_CORE_SHARED_BUILD) && defined(__GNUC__)
#define VELLARO_API_BEGIN _Pragma("GCC visibility push(default)")
#define VELLARO_API_END _Pragma("GCC visibility pop")
#else
#define VELLARO_API_BEGIN
#define VELLARO_API_END
#endif
