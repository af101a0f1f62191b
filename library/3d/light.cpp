// The lights of the 3D half.
#include "library/3d/light.h"

#include <cstring>

namespace VeskLight {
namespace {

VESKLIGHT g_lights[kLightCount];
uint8_t g_enabled[kLightCount];
float g_ambient[4];

}  // namespace

bool Initialize() {
    std::memset(g_enabled, 0, sizeof g_enabled);
    std::memset(g_ambient, 0, sizeof g_ambient);
    for (VESKLIGHT& light : g_lights) {
        light = VESKLIGHT{};
        light.ambient[0] = light.ambient[1] = light.ambient[2] = 1.0f;
        light.range = 100.0f;
        light.attenuation0 = light.attenuation1 = light.attenuation2 = 0.1f;
    }
    return true;
}

const VESKLIGHT& GetLight(uint32_t index) {
    return g_lights[index < kLightCount ? index : 0];
}

bool IsEnabled(uint32_t index) {
    return index < kLightCount && g_enabled[index] != 0;
}

VESKLIGHT* GetLights() {
    return g_lights;
}

uint8_t* GetEnables() {
    return g_enabled;
}

float* GetAmbient() {
    return g_ambient;
}

void GetShaderBlock(VESKLIGHTSET* out) {
    std::memset(out, 0, sizeof *out);
    for (uint32_t k = 0; k < kLightCount; ++k) {
        const VESKLIGHT& light = g_lights[k];
        out->isUse[k] = g_enabled[k];
        if (!g_enabled[k]) continue;
        out->isDirectional[k] = light.type == LIGHT_DIRECTIONAL ? 1 : 0;
        out->attenuation[k] = light.attenuation1;
        for (int i = 0; i < 3; ++i) {
            out->position[k][i] = light.position[i];
            out->direction[k][i] = light.direction[i];
        }
        out->position[k][3] = out->direction[k][3] = 1.0f;
        std::memcpy(out->color[k], light.diffuse, sizeof light.diffuse);
    }
    std::memcpy(out->specular, g_lights[0].specular, sizeof out->specular);
    std::memcpy(out->ambient, g_ambient, sizeof out->ambient);
}

}  // namespace VeskLight
