// The tool on Windows, its home: the number is the process exit status, and
// nothing is written anywhere.

#include <cstdint>

#include "crypto_api.h"
#include "draw_number.h"

namespace {

// A composed number is never negative, so this status is never a draw.
constexpr int kExitFailure = -1;

}  // namespace

// The console start-up's arguments and environment are deliberately not read.
int wmain(int /*argument_count*/, wchar_t * /*arguments*/[], wchar_t * /*environment*/[])
{
    std::uint32_t number = 0;
    if (!DrawNumber(kPlatformCryptoApi, number)) {
        return kExitFailure;
    }
    // At most 999,999,255, so the number fits a positive 32-bit status.
    return static_cast<int>(number);
}
