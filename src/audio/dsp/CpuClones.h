#pragma once

// A function with an AVX2 clone beside its default code, chosen at load time through an ifunc
// resolver. The thread sanitizer's runtime is not up yet when resolvers run, so its builds get
// the default code only.
#if defined(__SANITIZE_THREAD__)
#define Z5_AVX2_CLONES
#else
#define Z5_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
