// Hints to the compiler about the runtime's small helpers.
#pragma once

#if defined(__GNUC__)
// A helper of the hot paths, small enough that a call of it would cost more
// than its body: inlined by every compiler that knows the attribute, not only
// by those that take `inline` as enough of a hint.
#define VELMORA_INLINE [[gnu::always_inline]] inline
// A function that only failure paths call: the paths that reach it are laid
// out and register-allocated as the unlikely ones.
#define VELMORA_FAILURE_PATH [[gnu::cold]]
#else
#define VELMORA_INLINE inline
#define VELMORA_FAILURE_PATH
#endif
