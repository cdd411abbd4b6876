/*
 * Routes a likely-true hint through the compiler-specific __builtin_expect builtin.
 */
#pragma once

inline bool Likely(bool value) {
    return __builtin_expect(value, true);
}
