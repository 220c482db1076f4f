/*
 * Hands each fuzzer input unchanged, null bytes included, to the parsers under test.
 */
#include "Services/Network/ParsingHarness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readAnswerWithParsers(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
