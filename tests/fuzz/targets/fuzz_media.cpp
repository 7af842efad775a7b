/*
 * Hands each fuzzer input unchanged to FuzzMediaFile and returns 0.
 */
#include "tests/fuzz/entry/mediafuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    FuzzMediaFile(Data, Size);
    return 0;
}
