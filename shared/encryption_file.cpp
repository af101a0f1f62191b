// Scrambling, unscrambling and the key generator of the scrambled layout.
#include "shared/encryption_file.h"

#include <cstring>
#include <ctime>
#include <random>

namespace EncryptionFile {
namespace {

KeySource& Source() {
    static KeySource source;
    return source;
}

// Seeded once from the clock and the system's entropy, so two scrambles in the same second still
// get different keys.
void DefaultKey(uint8_t* key, uint8_t* step) {
    static std::mt19937 gen([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), static_cast<unsigned>(std::time(nullptr))};
        return std::mt19937(seq);
    }());
    *key = static_cast<uint8_t>(1 + gen() % 255);
    *step = static_cast<uint8_t>(1 + gen() % kMaxStep);
}

}  // namespace

// The key of byte i is 1 + ((key - 1 + i * step) mod 255), so the keys repeat every 255 bytes.
// They are laid out once for a block of whole periods, which every block of the bytes then
// takes as it is, a machine word at a time: the XOR no longer waits on the key of the byte
// before.
void Apply(uint8_t key, uint8_t step, uint64_t offset, uint8_t* bytes, size_t n) {
    constexpr size_t kBlock = 255 * 16;
    uint8_t keys[kBlock];
    const size_t laid = n < kBlock ? n : kBlock;
    uint32_t k =
        static_cast<uint32_t>((static_cast<uint64_t>(key) - 1 + offset % 255 * step) % 255);
    for (size_t i = 0; i < laid && i < 255; ++i) {
        keys[i] = static_cast<uint8_t>(1 + k);
        k += step;
        if (k >= 255) k -= 255;
    }
    for (size_t i = 255; i < laid; ++i) keys[i] = keys[i - 255];
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t m = n - at < kBlock ? n - at : kBlock;
        uint8_t* p = bytes + at;
        size_t i = 0;
        for (; i + 8 <= m; i += 8) {
            uint64_t word, mask;
            std::memcpy(&word, p + i, 8);
            std::memcpy(&mask, keys + i, 8);
            word ^= mask;
            std::memcpy(p + i, &word, 8);
        }
        for (; i < m; ++i) p[i] ^= keys[i];
    }
}

void SetKeySource(KeySource source) {
    Source() = std::move(source);
}

void NextKey(uint8_t* key, uint8_t* step) {
    if (Source()) {
        Source()(key, step);
    } else {
        DefaultKey(key, step);
    }
}

std::string Scramble(std::string_view data) {
    uint8_t key, step;
    NextKey(&key, &step);
    return Scramble(data, key, step);
}

std::string Scramble(std::string_view data, uint8_t key, uint8_t step) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    const uint32_t p = KeyPosition(n);
    std::string out;
    out.reserve(n + 2);
    out.append(data.substr(0, p));
    out.push_back(static_cast<char>(key));
    out.push_back(static_cast<char>(step));
    out.append(data.substr(p));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
    Apply(key, step, 0, bytes, p);
    Apply(key, step, p, bytes + p + 2, n - p);
    return out;
}

Scrambler::Scrambler(uint64_t size) : size_(size), pair_at_(KeyPosition(uint32_t(size))) {
    NextKey(&key_, &step_);
}

Scrambler::Scrambler(uint64_t size, uint8_t key, uint8_t step)
    : size_(size), pair_at_(KeyPosition(uint32_t(size))), key_(key), step_(step) {}

bool ReadKey(std::string_view head, uint64_t stored_size, uint8_t* key, uint8_t* step) {
    if (stored_size < 2) return false;
    const uint32_t p = KeyPosition(static_cast<uint32_t>(stored_size - 2));
    if (head.size() < p + 2u) return false;
    uint8_t k = static_cast<uint8_t>(head[p]), s = static_cast<uint8_t>(head[p + 1]);
    if (k == 0 || s == 0 || s > kMaxStep) return false;
    *key = k;
    *step = s;
    return true;
}

bool Unscramble(std::string_view stored, std::string* data) {
    uint8_t key, step;
    if (!ReadKey(stored, stored.size(), &key, &step)) return false;
    const uint32_t n = static_cast<uint32_t>(stored.size() - 2);
    const uint32_t p = KeyPosition(n);
    std::string out;
    out.reserve(n);
    out.append(stored.substr(0, p));
    out.append(stored.substr(p + 2));
    Apply(key, step, 0, reinterpret_cast<uint8_t*>(out.data()), n);
    *data = std::move(out);
    return true;
}

}  // namespace EncryptionFile
