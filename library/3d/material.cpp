// Materials.
#include "library/3d/material.h"

#include <cstring>
#include <iterator>

#include "platform/d3d/d3d_device.h"

CMaterial::CMaterial() {
    Vesk3D::GetDefaultRenderStateSet(&set_);
    colours_.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    const float ambient = colours_.Emissive.r + 0.3f;
    colours_.Ambient = {ambient, ambient, ambient, 0.0f};
}

CMaterial::~CMaterial() {
    for (CTexture*& texture : textures_) {
        VeskTexture::Release(texture);
        texture = nullptr;
    }
}

void CMaterial::SetMaterial(const d3d::Material& material) {
    colours_ = material;
    colours_.Ambient.r = material.Emissive.r + material.Diffuse.r * 0.3f;
    colours_.Ambient.g = material.Emissive.g + material.Diffuse.g * 0.3f;
    colours_.Ambient.b = material.Emissive.b + material.Diffuse.b * 0.3f;
}

void CMaterial::SetAlpha(float alpha) {
    colours_.Diffuse.a = alpha;
}

void CMaterial::SetTexture(uint32_t stage, CTexture* texture) {
    if (stage >= kStages) return;
    VeskTexture::AddRef(texture);
    VeskTexture::Release(textures_[stage]);
    textures_[stage] = texture;
}

bool CMaterial::SetTextureName(uint32_t stage, const char* name) {
    if (stage >= kStages) return false;
    const size_t length = name ? std::strlen(name) : 0;
    if (length >= kNameSize) return false;
    std::memcpy(names_[stage], name ? name : "", length);
    names_[stage][length] = '\0';
    return true;
}

void CMaterial::GetTextureName(uint32_t stage, char* out) const {
    if (!out) return;
    if (stage >= kStages) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, names_[stage], kNameSize);
}

void CMaterial::EnableRenderStateSet(bool on) {
    useSet_ = on;
}

bool CMaterial::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= kStages || state >= std::size(set_.stageStates[0])) return false;
    set_.stageStates[stage][state] = value;
    return true;
}

bool CMaterial::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= kStages || state >= std::size(set_.samplerStates[0])) return false;
    set_.samplerStates[stage][state] = value;
    return true;
}

void CMaterial::SetBlendMode(uint32_t mode) {
    set_.blendMode = mode;
}
void CMaterial::EnableFilter(bool on) {
    set_.filter = on;
}
void CMaterial::EnableAlpha(bool on) {
    set_.alpha = on;
}
void CMaterial::EnableZBuffer(bool on) {
    set_.zBuffer = on;
}
void CMaterial::EnableZWrite(bool on) {
    set_.zWrite = on;
}

uint32_t CMaterial::Draw(uint32_t flags, CShader* effect, const d3d::AttributeRange& range) {
    if (range.FaceCount == 0) return 0;
    if (useSet_) Vesk3D::SetRenderStateSet(&set_);
    if (flags & kParamTextures) {
        static const char* const kStageNames[kStages] = {"TextureStage0", "TextureStage1",
                                                         "TextureStage2", "TextureStage3"};
        for (uint32_t s = 0; s < kStages; ++s)
            VeskShaderFx::SetTexture(effect, kStageNames[s], textures_[s]);
    } else {
        for (uint32_t s = 0; s < kStages; ++s) Vesk3D::SetTexture(s, textures_[s]);
    }
    if (flags & kParamMaterial) {
        const d3d::ColorValue& d = colours_.Diffuse;
        const d3d::ColorValue& a = colours_.Ambient;
        const float diffuse[4] = {d.r, d.g, d.b, d.a};
        const float ambient[4] = {a.r, a.g, a.b, 1.0f};
        VeskShaderFx::SetVector(effect, "MaterialDiffuse", diffuse);
        VeskShaderFx::SetVector(effect, "MaterialAmbient", ambient);
    }
    VeskShaderFx::CommitChanges(effect);
    d3d::Device* device = Vesk3D::GetDevice();
    // A first index past 32 bits would wrap round onto other faces.
    const uint64_t startIndex = uint64_t(range.FaceStart) * 3;
    if (!device || startIndex > UINT32_MAX) return 0;
    const d3d::HRESULT hr =
        device->DrawIndexedPrimitive(d3d::PT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                     uint32_t(startIndex), range.FaceCount);
    // A refused draw drew nothing; counting its faces would inflate the mesh's total.
    return d3d::Failed(hr) ? 0 : range.FaceCount;
}
