/*
 * Declares an unused static int through the compiler-specific __attribute__ form.
 */
#pragma once

__attribute__((unused)) static int unused = 0;
