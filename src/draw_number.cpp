/*
 * Fetches a random block, then composes the number from it.
 */
#include "draw_number.h"

#include "compose_number.h"
#include "random_bytes.h"

int DrawNumber(const CryptoApi &api, std::uint32_t &number)
{
    RandomBlock block;
    // A failed draw leaves number unwritten.
    if (!FetchRandomBytes(api, block)) {
        return 0;
    }
    number = ComposeNumber(block);
    return 1;
}
