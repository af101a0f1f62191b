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
// Scrambles a content where it lies, with a fresh key and step, so that a large file is never
// held twice (reserve two bytes beyond its size first to avoid a reallocation).
void ScrambleInPlace(std::string* data);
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
