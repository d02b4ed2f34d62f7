// The CryptoAPI calls of the random byte source over the kernel's generator.
// Handles are real: each names a live slot of its kind and the generation of
// that slot, so a released, destroyed, forged or wrong-kind handle is refused.

#include <cstring>
#include <pthread.h>

#include "crypto_api_types.h"
#include "entropy_posix.h"

namespace {

constexpr unsigned kSlotCount = 16;
constexpr ULONG_PTR kContextTag = 0xC7;
constexpr ULONG_PTR kKeyTag = 0x4B;
constexpr unsigned kIvSize = 8;
// Generations use the bits of a handle above the tag, whatever its width.
constexpr ULONG_PTR kGenerationLimit = ~ULONG_PTR{0} >> 16;

struct Slot {
    bool live;
    ULONG_PTR generation;
};

struct KeyParameters {
    DWORD mode;
    BYTE iv[kIvSize];
};

// Handles are process-wide, as the platform's are, so the tables are locked.
pthread_mutex_t table_lock = PTHREAD_MUTEX_INITIALIZER;
Slot contexts[kSlotCount];
Slot keys[kSlotCount];
KeyParameters key_parameters[kSlotCount];

thread_local DWORD last_error = 0;

// Records why the current call fails and returns the failure result.
BOOL Fail(HRESULT code)
{
    last_error = static_cast<DWORD>(code);
    return 0;
}

// Records why the current call fails and returns the failure result.
BOOL Fail(DWORD code)
{
    last_error = code;
    return 0;
}

// Holds the table lock for one scope.
struct TableLock {
    TableLock() { pthread_mutex_lock(&table_lock); }
    ~TableLock() { pthread_mutex_unlock(&table_lock); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
};

// Encodes a slot as a handle: generation, tag, then index plus one, so that
// no handle is 0 and a handle of one kind never names a slot of the other.
ULONG_PTR EncodeHandle(unsigned index, ULONG_PTR tag, ULONG_PTR generation)
{
    return (generation << 16) | (tag << 8) | (index + 1);
}

// Returns the slot index a handle names when it is live in the table, or
// kSlotCount when it is not. Call with the table locked.
unsigned FindLive(const Slot *table, ULONG_PTR tag, ULONG_PTR handle)
{
    const ULONG_PTR low = handle & 0xFF;
    if (low == 0 || low > kSlotCount || ((handle >> 8) & 0xFF) != tag) {
        return kSlotCount;
    }
    const unsigned index = static_cast<unsigned>(low - 1);
    if (!table[index].live || table[index].generation != handle >> 16) {
        return kSlotCount;
    }
    return index;
}

// Marks a free slot live under a new generation and returns its index, or
// kSlotCount when every slot is taken. Call with the table locked.
unsigned Allocate(Slot *table)
{
    for (unsigned index = 0; index < kSlotCount; ++index) {
        if (!table[index].live) {
            table[index].live = true;
            // A slot's handles differ from one use to the next until the generations wrap.
            table[index].generation = table[index].generation >= kGenerationLimit ? 1 : table[index].generation + 1;
            return index;
        }
    }
    return kSlotCount;
}

// Tells whether a handle names a live context.
bool IsLiveContext(HCRYPTPROV context)
{
    const TableLock lock;
    return FindLive(contexts, kContextTag, context) < kSlotCount;
}

}  // namespace

BOOL WINAPI CryptAcquireContextW(HCRYPTPROV *context, LPCWSTR container, LPCWSTR provider, DWORD type,
                                 DWORD flags)
{
    if (context == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *context = 0;
    if ((flags & ~(CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET)) != 0) {
        return Fail(NTE_BAD_FLAGS);
    }
    if (provider != nullptr) {
        return Fail(NTE_KEYSET_NOT_DEF);
    }
    if (type != PROV_RSA_FULL) {
        return Fail(NTE_PROV_TYPE_NOT_DEF);
    }
    if ((flags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT) {
        return Fail(NTE_BAD_KEYSET);  // No key containers are kept here.
    }
    if (container != nullptr) {
        return Fail(NTE_BAD_KEYSET_PARAM);  // A verify context has no container.
    }
    const TableLock lock;
    const unsigned index = Allocate(contexts);
    if (index == kSlotCount) {
        return Fail(NTE_NO_MEMORY);
    }
    *context = EncodeHandle(index, kContextTag, contexts[index].generation);
    return 1;
}

BOOL WINAPI CryptGenKey(HCRYPTPROV context, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key)
{
    if (key == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *key = 0;
    const TableLock lock;
    if (FindLive(contexts, kContextTag, context) == kSlotCount) {
        return Fail(NTE_BAD_UID);
    }
    if (algorithm != CALG_RC4) {
        return Fail(NTE_BAD_ALGID);
    }
    if (flags != 0) {
        return Fail(NTE_BAD_FLAGS);
    }
    const unsigned index = Allocate(keys);
    if (index == kSlotCount) {
        return Fail(NTE_NO_MEMORY);
    }
    key_parameters[index] = KeyParameters{};
    *key = EncodeHandle(index, kKeyTag, keys[index].generation);
    return 1;
}

BOOL WINAPI CryptSetKeyParam(HCRYPTKEY key, DWORD parameter, const BYTE *data, DWORD flags)
{
    const TableLock lock;
    const unsigned index = FindLive(keys, kKeyTag, key);
    if (index == kSlotCount) {
        return Fail(NTE_BAD_KEY);
    }
    if (flags != 0) {
        return Fail(NTE_BAD_FLAGS);
    }
    if (data == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (parameter == KP_MODE) {
        DWORD mode = 0;
        std::memcpy(&mode, data, sizeof mode);
        if (mode < CRYPT_MODE_CBC || mode > CRYPT_MODE_CTS) {
            return Fail(NTE_BAD_DATA);
        }
        key_parameters[index].mode = mode;
        return 1;
    }
    if (parameter == KP_IV) {
        std::memcpy(key_parameters[index].iv, data, kIvSize);
        return 1;
    }
    return Fail(NTE_BAD_TYPE);
}

BOOL WINAPI CryptGenRandom(HCRYPTPROV context, DWORD length, BYTE *buffer)
{
    if (!IsLiveContext(context)) {
        return Fail(NTE_BAD_UID);
    }
    if (buffer == nullptr && length != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (length != 0 && !ReadKernelEntropy(buffer, length)) {
        return Fail(NTE_FAIL);  // errno still says what the kernel refused.
    }
    return 1;
}

BOOL WINAPI CryptDestroyKey(HCRYPTKEY key)
{
    const TableLock lock;
    const unsigned index = FindLive(keys, kKeyTag, key);
    if (index == kSlotCount) {
        return Fail(NTE_BAD_KEY);
    }
    keys[index].live = false;
    key_parameters[index] = KeyParameters{};
    return 1;
}

BOOL WINAPI CryptReleaseContext(HCRYPTPROV context, DWORD flags)
{
    const TableLock lock;
    const unsigned index = FindLive(contexts, kContextTag, context);
    if (index == kSlotCount) {
        return Fail(NTE_BAD_UID);
    }
    if (flags != 0) {
        return Fail(NTE_BAD_FLAGS);
    }
    contexts[index].live = false;
    return 1;
}

DWORD WINAPI GetLastError()
{
    return last_error;
}
