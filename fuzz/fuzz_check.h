// A property of the code under fuzzing that must hold for every input: when it does not,
// the target stops with the property's text and its place (libFuzzer keeps the input).
#pragma once

#include <cstdio>
#include <cstdlib>

#define Z7_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
