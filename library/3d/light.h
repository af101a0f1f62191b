// The lights of the 3D half: a fixed set of four, kept at their defaults in this system.
#pragma once
#include <cstdint>

// A light with the layout of Direct3D's light record.
struct VESKLIGHT {
    uint32_t type;
    float diffuse[4];
    float specular[4];
    float ambient[4];
    float position[3];
    float direction[3];
    float range;
    float falloff;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta;
    float phi;
};

// The light values handed to an effect, in the effect's parameter order (68 words). Entries of
// a disabled light stay zero.
struct VESKLIGHTSET {
    int32_t isUse[4];          // "LightIsUse": the enable bytes
    int32_t isDirectional[4];  // "LightIsDirectional": enabled and of type 3
    float attenuation[4];      // "LightAttenuation": Attenuation1
    float position[4][4];      // (x, y, z, 1)
    float direction[4][4];     // (x, y, z, 1)
    float color[4][4];         // "LightColor": the diffuse colours
    float specular[4];         // "LightSpecular": light 0's specular colour
    float ambient[4];          // "LightAmbient": the ambient colour
};
static_assert(sizeof(VESKLIGHTSET) == 68 * 4);

inline constexpr uint32_t LIGHT_DIRECTIONAL = 3;

namespace VeskLight {

inline constexpr uint32_t kLightCount = 4;  // the effects' light block has four slots

// Every light off, with ambient colour (1, 1, 1), range 100 and attenuations 0.1, everything
// else zero. Returns true.
bool Initialize();
const VESKLIGHT& GetLight(uint32_t index);
bool IsEnabled(uint32_t index);
// The records, enable bytes (0 = off) and ambient colour (r, g, b, a; zero at start) themselves,
// for the code that fills them.
VESKLIGHT* GetLights();
uint8_t* GetEnables();
float* GetAmbient();
void GetShaderBlock(VESKLIGHTSET* out);

}  // namespace VeskLight
