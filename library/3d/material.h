// A material of a mesh: its colours, up to four stage textures with their file names, and a set
// of render states of its own (a copy of the library's default set until edited), applied
// before its geometry is drawn.
#pragma once
#include <cstdint>

#include "library/3d/shader_fx.h"
#include "library/core/base_object.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_types.h"

class CMaterial : public CBaseObject {
  public:
    static constexpr uint32_t kStages = 4;
    static constexpr uint32_t kNameSize = 260;

    // Diffuse white, ambient 0.3 grey with alpha 0, the rest 0; no textures or names; the
    // render-state set is the library's default and is not in use.
    CMaterial();
    // Releases the four textures.
    ~CMaterial() override;

    // Copies every colour and the power, then ambient red, green and blue := emissive + diffuse
    // x 0.3 (the ambient alpha as given).
    virtual void SetMaterial(const d3d::Material& material);
    // Replaces the stage's texture (none allowed), which is released; the new one gets a
    // reference. Stages 4 and above are ignored.
    virtual void SetTexture(uint32_t stage, CTexture* texture);
    // The diffuse alpha.
    virtual void SetAlpha(float alpha);
    // False, changing nothing, for a stage above 3 or a name of 260 bytes or more.
    virtual bool SetTextureName(uint32_t stage, const char* name);
    // Copies the stage's name into out (260 bytes); a stage above 3 gives the empty name.
    virtual void GetTextureName(uint32_t stage, char* out) const;
    // Effect parameter flags Draw reads.
    static constexpr uint32_t kParamMaterial = 0x020;  // "MaterialDiffuse", "MaterialAmbient"
    static constexpr uint32_t kParamTextures = 0x400;  // "TextureStage0" .. "TextureStage3"

    // Draws one attribute range of the indexed geometry bound to the device: the render-state
    // set when it is in use; the four textures to the device's stages 0 to 3 (an empty one
    // unbinds its stage), or with kParamTextures to the effect instead, the device's stages left
    // alone; with kParamMaterial the diffuse colour and the ambient colour (alpha 1) to the
    // effect; the effect's changes committed; then the range's faces as a triangle list.
    // Without an effect the effect's share is left out. Returns the faces drawn: 0 for an empty
    // range, which touches nothing, and 0 when the device refuses the draw.
    virtual uint32_t Draw(uint32_t flags, CShader* effect, const d3d::AttributeRange& range);

    // Whether Draw sends the render-state set.
    virtual void EnableRenderStateSet(bool on);

    // Editors of the render-state set: they only store. A stage above 3 or a state beyond the
    // set's tables (32 texture-stage states, 13 sampler states) is refused with false.
    virtual bool SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    virtual bool SetSamplerState(uint32_t stage, uint32_t state, uint32_t value);
    virtual void SetBlendMode(uint32_t mode);
    virtual void EnableFilter(bool on);
    virtual void EnableAlpha(bool on);
    virtual void EnableZBuffer(bool on);
    virtual void EnableZWrite(bool on);

    const d3d::Material& GetMaterial() const { return colours_; }
    const VESKRENDERSTATESET& GetRenderStateSet() const { return set_; }
    bool IsRenderStateSetEnabled() const { return useSet_; }
    CTexture* GetTexture(uint32_t stage) const {
        return stage < kStages ? textures_[stage] : nullptr;
    }

  private:
    bool useSet_ = false;
    VESKRENDERSTATESET set_{};
    d3d::Material colours_;
    CTexture* textures_[kStages] = {};
    char names_[kStages][kNameSize] = {};
};
