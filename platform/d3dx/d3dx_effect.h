// Effects without a shader compiler: an effect object reads only the text the library's shader
// generator writes. It keeps the generator's options (from the text's first line), the
// parameters the text declares with their values set by name, and its one technique with one
// pass; the pass runs a software vertex program on the device (skinning or morphing, extrusion,
// transform, per-vertex lights, fog factor, texture coordinates) chosen by those options, and
// leaves the pixels to the device's texture stages.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/d3d_device.h"

namespace d3dx {

// The generator's options, each group resolved to the bit it chose.
inline constexpr uint32_t FX_PLAIN = 0x1, FX_MORPH = 0x2, FX_SKIN = 0x4;
inline constexpr uint32_t FX_NOLIGHT = 0x8;  // 0x10, 0x20, 0x40, 0x80: one to four lights
inline constexpr uint32_t FX_TEXPLAIN = 0x200, FX_TEXTOON = 0x400, FX_TEXREFLECT = 0x800,
                          FX_TEXPROJECT = 0x1000;

// The first line every generated effect begins with, naming its options.
std::string EffectHeader(uint32_t flags, uint32_t influences, uint32_t bones);

struct EffectProgram {
    uint32_t vertexKind = FX_PLAIN;
    uint32_t lights = 0;  // 0 to 4
    uint32_t texMode = FX_TEXPLAIN;
    uint32_t influences = 0, bones = 0;
};

// The declared parameters: floats by name (matrices row by row, bools and ints as 0 or 1 and
// their values), shared between the effect and the vertex program it hands the device.
struct EffectParameters {
    std::map<std::string, std::vector<float>> values;
    const float* Get(const char* name) const;
};

class Effect : public d3d::Unknown {
  public:
    Effect(d3d::Device* device, const EffectProgram& program,
           std::shared_ptr<EffectParameters> parameters);

    // One pass; flags as Direct3D's (states are not saved, so there is nothing to keep).
    d3d::HRESULT Begin(uint32_t* passes, uint32_t flags);
    d3d::HRESULT End();
    // Sets the pass's vertex program on the device.
    d3d::HRESULT BeginPass(uint32_t pass);
    d3d::HRESULT EndPass();
    // The program reads the values as they stand, so nothing waits to be sent.
    d3d::HRESULT CommitChanges() { return inPass_ ? d3d::D3D_OK : d3d::D3DERR_INVALIDCALL; }
    d3d::HRESULT OnLostDevice() { return d3d::D3D_OK; }
    d3d::HRESULT OnResetDevice() { return d3d::D3D_OK; }

    // A parameter is named by its text; the handle is the name, or null for none.
    const char* GetParameterByName(const char* name) const;
    // The effect text declares its parameters without semantics: none is found by one.
    const char* GetParameterBySemantic(const char*) const { return nullptr; }
    // Every parameter holds floats or a texture, none a string: D3DERR_INVALIDCALL, as for a
    // string set on a parameter of another type.
    d3d::HRESULT SetString(const char*, const char*) { return d3d::D3DERR_INVALIDCALL; }
    // Writes up to the parameter's size of floats; D3DERR_INVALIDCALL for an unknown name.
    d3d::HRESULT SetFloats(const char* name, const float* values, uint32_t count);
    d3d::HRESULT SetMatrixTranspose(const char* name, const float* matrices, uint32_t count);
    // Keeps the texture with a reference (none clears it); no pass reads it.
    d3d::HRESULT SetTexture(const char* name, d3d::BaseTexture* texture);

    const EffectProgram& Program() const { return program_; }
    const EffectParameters& Parameters() const { return *parameters_; }

  protected:
    ~Effect() override;

  private:
    d3d::Device* device_;
    EffectProgram program_;
    std::shared_ptr<EffectParameters> parameters_;
    std::map<std::string, d3d::BaseTexture*> textures_;
    d3d::VertexShader* shader_ = nullptr;
    bool begun_ = false, inPass_ = false;
};

// Reads the text (length bytes, a terminating zero allowed): the header, the declarations of
// the variable section, the vertex program and the technique. Text the generator cannot write
// fails with D3DERR_INVALIDCALL and its reason in *errors.
d3d::HRESULT CreateEffect(d3d::Device* device, const char* text, uint32_t length, Effect** effect,
                          std::string* errors);

// The vertex program of an effect, run on one vertex (exposed for the tests of each path).
void RunEffectProgram(const EffectProgram& program, const EffectParameters& parameters,
                      const d3d::VertexInput& in, d3d::VertexOutput* out);

}  // namespace d3dx
