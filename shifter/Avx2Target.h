#pragma once

// Builds the functions between TARVENDALE_AVX2_BEGIN and TARVENDALE_AVX2_END
// for AVX2 while the rest of the program stays SSE2; they run only where the
// processor has AVX2. GCC takes a target pragma, clang an attribute pushed onto
// every function in the region.

#if defined(__clang__)
#define TARVENDALE_AVX2_BEGIN _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
#define TARVENDALE_AVX2_END _Pragma ("clang attribute pop")
#else
#define TARVENDALE_AVX2_BEGIN _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
#define TARVENDALE_AVX2_END _Pragma ("GCC pop_options")
#endif
