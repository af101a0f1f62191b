// The key-frame animation table: one-dimensional curves addressed by entry number. The library
// builds it at start and frees it, with every curve's key buffers, at the end.
#pragma once
#include <cstdint>

struct VESKKEY {
    float time;
    float value;
    uint8_t hasInTangent;
    uint8_t hasOutTangent;
    float inTangent;
    float outTangent;
    VESKKEY* previous;  // the keys form a ring
    VESKKEY* next;
};

struct VESKANIMATION {
    uint8_t inUse;
    float* coefficients;  // key count values (Vesk::MemAlloc)
    float* second;        // key count values (Vesk::MemAlloc)
    VESKKEY* keys;        // key count keys (Vesk::MemAlloc)
    uint32_t keyCount;
    float firstTime;
    float lastTime;
};

namespace VeskAnimation {

inline constexpr uint32_t kAnimationCount = 65536;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;

// Interpolation methods of GetValue.
enum : uint32_t { kStep = 0, kLinear = 1, kPolynomial = 2, kHermite = 3 };

// Builds the zero-filled table in one Vesk::MemAlloc block; false when the heap cannot give it.
bool Initialize();
// Frees the key buffers of every used entry, then the table.
void Finalize();
const VESKANIMATION* GetAnimations();

// The lowest free entry made a curve of n keys (at least 1) linked in a ring, or kNone when the
// table is full or absent.
uint32_t Create(uint32_t n);
// ReleaseEntry when the index names a used entry.
void Release(uint32_t index);
// False for kNone or a free entry; else frees its buffers and zero-fills it.
bool ReleaseEntry(uint32_t index);
// Writes key k (modulo the key count); then the first and last times follow keys 0 and n - 1.
// Keys must be set in ascending time order.
void SetKey(uint32_t index, uint32_t k, float time, float value, bool hasInTangent,
            bool hasOutTangent, float inTangent, float outTangent);
// The keys of a used entry; 0 for kNone, a free entry or no table.
uint32_t GetKeyCount(uint32_t index);
// The curve's value at time t by the method; the default for kNone or an unknown method.
float GetValue(uint32_t index, float t, uint32_t method, float defaultValue);
// The key whose segment holds t, or null when the search finds none.
const VESKKEY* FindKey(const VESKKEY* keys, float t, uint32_t n);
void HermiteBasis(float u, float* h1, float* h2, float* h3, float* h4);
// The tangent at k0 (out) or at k1 (in) for the segment k0 to k1, from the neighbouring keys.
float TangentOut(const VESKKEY& k0, const VESKKEY& k1);
float TangentIn(const VESKKEY& k0, const VESKKEY& k1);

}  // namespace VeskAnimation
