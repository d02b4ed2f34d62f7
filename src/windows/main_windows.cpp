// The tool on Windows, its home: the number is the process exit status, and
// nothing is written anywhere.

#include "compose_number.h"
#include "crypto_api.h"
#include "platform_crypto_api.h"
#include "process_start.h"
#include "random_block.h"
#include "random_bytes.h"

namespace {

// A composed number is never negative, so this status is never a draw.
constexpr int kExitFailure = -1;

}  // namespace

// The command line and the environment are deliberately not read.
int ProgramMain()
{
    CryptoApi api = {};
    RandomBlock block = {};
    if (!LoadPlatformCryptoApi(PlatformLoaderApi(), api) || !FetchRandomBytes(api, block)) {
        return kExitFailure;
    }
    // At most 999,999,255, so the number fits a positive 32-bit status.
    return static_cast<int>(ComposeNumber(block));
}
