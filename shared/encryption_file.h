// The scrambled file layout shared by save files, object files and the release error log:
// n data bytes are stored as n + 2 bytes, a key byte and a step byte inserted at KeyPosition(n),
// every data byte XORed with its rolling key. Writers (engine, converter) and readers (engine,
// release range reads) all go through these functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace EncryptionFile {

// Long contents keep this many leading data bytes before the key pair.
constexpr uint32_t kKeyOffset = 32;
// Contents of at least this many bytes use the long placement.
constexpr uint32_t kLongThreshold = 34;
constexpr uint8_t kMaxStep = 15;

// Logical position of the key byte (the step byte follows it) for n data bytes: after 32 data
// bytes when n >= 34, otherwise just before the last two data bytes.
inline uint32_t KeyPosition(uint32_t n) {
    return n >= kLongThreshold ? kKeyOffset : (n >= 2 ? n - 2 : 0);
}

// Rolling key of data byte i: start at the key, grow by the step, wrap back into 1..255.
inline uint8_t KeyAt(uint8_t key, uint8_t step, uint64_t i) {
    return static_cast<uint8_t>(1 + (static_cast<uint64_t>(key) - 1 + i * step) % 255);
}

// XORs bytes that start at logical data offset `offset` (encoding and decoding are the same).
void Apply(uint8_t key, uint8_t step, uint64_t offset, uint8_t* bytes, size_t n);

// The data scrambled with a fresh key and step from the process-wide generator.
std::string Scramble(std::string_view data);
// The same with a given key (1..255) and step (1..15).
std::string Scramble(std::string_view data, uint8_t key, uint8_t step);
// Scrambles a content of a size known beforehand as it is written out piece by piece, so that a
// large file is never held in memory: each piece is XORed where it lies and handed to `write`,
// with the key pair inserted where it belongs. Gives the same bytes as Scramble.
class Scrambler {
  public:
    // Draws a fresh key and step.
    explicit Scrambler(uint64_t size);
    Scrambler(uint64_t size, uint8_t key, uint8_t step);

    // Scrambles `n` bytes in place and writes them; false as soon as `write` fails or the pieces
    // pass the size.
    template <class Write>
    bool Put(uint8_t* bytes, size_t n, Write&& write) {
        if (n > size_ - at_) return false;
        Apply(key_, step_, at_, bytes, n);
        const uint64_t start = at_;
        at_ += n;
        if (pair_done_ || pair_at_ > at_ || (pair_at_ == at_ && at_ != size_)) {
            return n == 0 || write(std::string_view(reinterpret_cast<char*>(bytes), n));
        }
        // The pair goes before data byte `pair_at_` (after the last one for a short content).
        pair_done_ = true;
        const size_t head = static_cast<size_t>(pair_at_ - start);
        const char pair[2] = {static_cast<char>(key_), static_cast<char>(step_)};
        return (head == 0 || write(std::string_view(reinterpret_cast<char*>(bytes), head))) &&
               write(std::string_view(pair, 2)) &&
               (head == n ||
                write(std::string_view(reinterpret_cast<char*>(bytes) + head, n - head)));
    }
    // True once exactly the announced size was put.
    bool Complete() const { return at_ == size_ && pair_done_; }

  private:
    uint64_t size_;
    uint64_t at_ = 0;
    uint64_t pair_at_;
    bool pair_done_ = false;
    uint8_t key_, step_;
};

// Undoes Scramble; false when the stored bytes cannot be a scrambled file (fewer than 2 bytes,
// or a key or step out of range).
bool Unscramble(std::string_view stored, std::string* data);
// Reads the key pair of a stored file of `stored_size` bytes from its first bytes (`head` must
// reach past KeyPosition + 2); false when it is out of range or the file too short.
bool ReadKey(std::string_view head, uint64_t stored_size, uint8_t* key, uint8_t* step);

// Source of key and step; the default is a generator seeded once per process. Tests inject
// their own; an empty function restores the default.
using KeySource = std::function<void(uint8_t* key, uint8_t* step)>;
void SetKeySource(KeySource source);
void NextKey(uint8_t* key, uint8_t* step);

}  // namespace EncryptionFile
