/*
 * Hands each fuzzer input unchanged to FuzzProjectRoundTrip and returns 0.
 */
#include "tests/fuzz/entry/xmlfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    FuzzProjectRoundTrip(Data, Size);
    return 0;
}
