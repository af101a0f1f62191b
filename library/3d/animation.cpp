// The key-frame animation table.
#include "library/3d/animation.h"

#include "library/core/vesk_memory.h"

namespace VeskAnimation {
namespace {

// Keeps a fixed table of animations and evaluates their curves by time. Initialize makes the
// table, on which every other call depends; Create claims a free entry with room for n keys,
// SetKey fills them one by one, and GetValue finds the pair of keys around a time and blends them
// by the chosen method. Keys must be set in ascending time order, since the search halves the key
// array. Finalize releases the entries before the table itself.
VESKANIMATION* g_animations = nullptr;

}  // namespace

bool Initialize() {
    if (!g_animations) {
        g_animations =
            static_cast<VESKANIMATION*>(Vesk::MemAlloc(sizeof(VESKANIMATION) * kAnimationCount));
    }
    return g_animations != nullptr;
}

void Finalize() {
    if (!g_animations) return;
    for (uint32_t i = 0; i < kAnimationCount; ++i) ReleaseEntry(i);
    Vesk::MemFree(g_animations);
    g_animations = nullptr;
}

// Null before Initialize; a pointer kept past Finalize dangles.
const VESKANIMATION* GetAnimations() {
    return g_animations;
}

// Takes the first free entry, so a released index is handed out again and an old copy of it then
// reaches the new animation.
uint32_t Create(uint32_t n) {
    if (!g_animations || n == 0) return kNone;
    for (uint32_t i = 0; i < kAnimationCount; ++i) {
        VESKANIMATION& a = g_animations[i];
        if (a.inUse) continue;
        a.keys = static_cast<VESKKEY*>(Vesk::MemAlloc(sizeof(VESKKEY) * n));
        a.coefficients = static_cast<float*>(Vesk::MemAlloc(sizeof(float) * n));
        a.second = static_cast<float*>(Vesk::MemAlloc(sizeof(float) * n));
        if (!a.keys || !a.coefficients || !a.second) {
            // ReleaseEntry refuses an entry not in use, so the mark is needed for it to give back
            // whichever arrays were obtained.
            a.inUse = 1;
            ReleaseEntry(i);
            return kNone;
        }
        a.inUse = 1;
        a.keyCount = n;
        for (uint32_t k = 0; k < n; ++k) {
            // The keys form a ring: of four, key 0 has key 3 before it and key 3 has key 0 after
            // it. A single key is its own neighbour.
            a.keys[k].previous = &a.keys[(k + n - 1) % n];
            a.keys[k].next = &a.keys[(k + 1) % n];
        }
        return i;
    }
    return kNone;
}

void Release(uint32_t index) {
    if (index != kNone && g_animations && index < kAnimationCount && g_animations[index].inUse)
        ReleaseEntry(index);
}

bool ReleaseEntry(uint32_t index) {
    if (index == kNone || !g_animations || index >= kAnimationCount) return false;
    VESKANIMATION& a = g_animations[index];
    if (!a.inUse) return false;
    Vesk::MemFree(a.keys);
    Vesk::MemFree(a.coefficients);
    Vesk::MemFree(a.second);
    // Clears the pointers and the in-use mark together, so a second release returns false instead
    // of freeing twice.
    a = VESKANIMATION{};
    return true;
}

// Indexes past the table or of free entries are ignored rather than written through.
void SetKey(uint32_t index, uint32_t k, float time, float value, bool hasInTangent,
            bool hasOutTangent, float inTangent, float outTangent) {
    if (index == kNone || !g_animations || index >= kAnimationCount) return;
    VESKANIMATION& a = g_animations[index];
    if (!a.inUse || a.keyCount == 0) return;
    // A key number past the end wraps: 5 of 4 keys writes key 1.
    VESKKEY& key = a.keys[k % a.keyCount];
    key.time = time;
    key.value = value;
    key.hasInTangent = hasInTangent;
    key.hasOutTangent = hasOutTangent;
    key.inTangent = inTangent;
    key.outTangent = outTangent;
    a.firstTime = a.keys[0].time;
    a.lastTime = a.keys[a.keyCount - 1].time;
}

// Needs n of at least 1. With times 0, 10, 20, 30 and t = 12, the first middle is key 1, and 10 <=
// 12 <= 20 returns it.
const VESKKEY* FindKey(const VESKKEY* keys, float t, uint32_t n) {
    if (keys[0].time >= t) return &keys[0];
    if (keys[n - 1].time <= t) return &keys[n - 1];
    int64_t lo = 0, hi = int64_t(n) - 1;
    while (lo <= hi) {
        int64_t mid = lo + (hi - lo) / 2;
        // Reading mid + 1 stays inside the array: at the last key the first test fails, as t lies
        // before its time.
        if (keys[mid].time <= t && keys[mid + 1].time >= t) return &keys[mid];
        if (keys[mid].time <= t)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Reached when t is NaN or the times are out of order.
    return nullptr;
}

// The weights at u = 0.5 are 0.5, 0.5, 0.125 and -0.125; h1 and h2 always sum to 1.
void HermiteBasis(float u, float* h1, float* h2, float* h3, float* h4) {
    float u2 = u * u, u3 = u2 * u;
    *h2 = 3 * u2 - 2 * u3;
    *h1 = 1 - *h2;
    *h3 = u3 - 2 * u2 + u;
    *h4 = u3 - u2;
}

// The slope from the key before k0 to k1, scaled to this interval: times 0, 10, 30 with values 0,
// 5, 12 give 20 / 30 * 12 = 8.
float TangentOut(const VESKKEY& k0, const VESKKEY& k1) {
    if (!k0.previous) return k1.value - k0.value;
    const VESKKEY& p = *k0.previous;
    return (k1.time - k0.time) / (k1.time - p.time) * (k1.value - p.value);
}

float TangentIn(const VESKKEY& k0, const VESKKEY& k1) {
    if (!k1.next) return k1.value - k0.value;
    const VESKKEY& n = *k1.next;
    return (k1.time - k0.time) / (n.time - k0.time) * (n.value - k0.value);
}

uint32_t GetKeyCount(uint32_t index) {
    if (index == kNone || !g_animations || index >= kAnimationCount) return 0;
    const VESKANIMATION& a = g_animations[index];
    return a.inUse ? a.keyCount : 0;
}

float GetValue(uint32_t index, float t, uint32_t method, float defaultValue) {
    if (index == kNone || !g_animations || index >= kAnimationCount) return defaultValue;
    const VESKANIMATION& a = g_animations[index];
    if (!a.inUse || a.keyCount == 0) return defaultValue;
    const uint32_t n = a.keyCount;
    if (t <= 0) return a.keys[0].value;
    if (t >= a.lastTime) return a.keys[n - 1].value;
    const VESKKEY* k0 = FindKey(a.keys, t, n);
    if (!k0) return defaultValue;
    const VESKKEY& k1 = *k0->next;
    // Equal times, as when a lone key is its own next, would divide by zero.
    float u = k0->time != k1.time ? (t - k0->time) / (k1.time - k0->time) : 0.0f;
    switch (method) {
        case kStep:
            return k0->value;
        case kLinear:
            return k0->value + (k1.value - k0->value) * u;
        case kPolynomial: {
            // Newton's form, nested from the highest coefficient down; it runs through all the
            // keys, not just the pair found.
            float r = a.coefficients[n - 1];
            for (int64_t i = int64_t(n) - 2; i >= 0; --i)
                r = r * (t - a.keys[i].time) + a.coefficients[i];
            return r;
        }
        case kHermite: {
            // Explicit tangents are used unscaled, so they must be value changes over the whole
            // interval, not per unit of time.
            float m0 = k0->hasOutTangent ? k0->outTangent : TangentOut(*k0, k1);
            float m1 = k1.hasInTangent ? k1.inTangent : TangentIn(*k0, k1);
            float h1, h2, h3, h4;
            HermiteBasis(u, &h1, &h2, &h3, &h4);
            return h1 * k0->value + h2 * k1.value + h3 * m0 + h4 * m1;
        }
        default:
            return defaultValue;
    }
}

}  // namespace VeskAnimation
