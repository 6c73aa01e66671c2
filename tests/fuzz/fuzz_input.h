// What every fuzz harness defines: one input in, and nothing but the errors
// its code documents may come out. Anything else (a crash, a sanitizer report,
// an exception of another kind) is a fault.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
