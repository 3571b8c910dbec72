/*
 * Turns draws from one lazily built, locked generator into hex text, and separately formats the
 * local clock.
 */
#include "base/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <cwchar>
#include <mutex>
#include <random>

namespace {

// Seeded unpredictably once per process; the lock makes it safe to share
// between the job's thread and the window thread.
struct SharedGenerator {
    std::mutex mutex;
    std::mt19937_64 engine;

    SharedGenerator() {
        std::seed_seq::result_type seed[8]{};
        // A nonzero status means failure; counter, process id and tick count then vary the seed
        // between runs.
        if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(seed), sizeof seed,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            LARGE_INTEGER t{};
            QueryPerformanceCounter(&t);
            seed[0] = static_cast<std::seed_seq::result_type>(t.QuadPart);
            seed[1] = GetCurrentProcessId();
            seed[2] = GetTickCount();
        }
        std::seed_seq seq(std::begin(seed), std::end(seed));
        engine.seed(seq);
    }
};

SharedGenerator& generator() {
    // Built on the first call; threads arriving together wait for that one construction.
    static SharedGenerator g;
    return g;
}

}  // namespace

std::wstring randByte(int n) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring out;
    // A negative n cast directly would ask for a huge size; here it yields empty text.
    out.reserve(static_cast<size_t>(n > 0 ? n : 0) * 2);
    auto& g = generator();
    std::lock_guard lock(g.mutex);
    for (int i = 0; i < n; ++i) {
        // One engine step per byte, low 8 bits kept: 0xA7 becomes "a7".
        unsigned byte = static_cast<unsigned>(g.engine() & 0xFF);
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

std::wstring dateString() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    wchar_t buf[32];
    // Zero padding fixes the width: 5 March 2024, 09:07:02 gives "20240305_090702". Calls within
    // one second give equal text.
    std::swprintf(buf, 32, L"%04d%02d%02d_%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}
