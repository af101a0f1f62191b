// Shader effects: the effect object, which writes its effect text from option flags and has it
// compiled, forwards passes and parameters to the compiled effect, and the module that lists
// every effect so that device loss and reset reach each one.
#pragma once
#include <cstdint>

#include "library/core/base_object.h"
#include "platform/d3dx/d3dx_effect.h"

class CTexture;

// Option flags of GenerateSource: three groups, the first bit set of each wins (an empty group
// takes its default).
enum : uint32_t {
    SHADER_PLAIN = 0x1,  // vertex kind (default)
    SHADER_MORPH = 0x2,
    SHADER_SKIN = 0x4,     // plain without influences or bone matrices
    SHADER_NOLIGHT = 0x8,  // lighting (default): colour = material diffuse
    SHADER_LIGHT1 = 0x10,
    SHADER_LIGHT2 = 0x20,
    SHADER_LIGHT3 = 0x40,
    SHADER_LIGHT4 = 0x80,
    SHADER_TEXPLAIN = 0x200,  // texture coordinates (default): the vertex's plus the slide
    SHADER_TEXTOON = 0x400,   // set 1 from the light intensity; no lights
    SHADER_TEXREFLECT = 0x800,
    SHADER_TEXPROJECT = 0x1000,
};

// The parameter groups a generated effect declares.
enum : uint32_t {
    SHADERPARAM_TRANSFORM = 0x001,
    SHADERPARAM_WORLD = 0x002,
    SHADERPARAM_WORLDVIEW = 0x004,
    SHADERPARAM_BONES = 0x008,
    SHADERPARAM_LIGHTS = 0x010,
    SHADERPARAM_MATERIAL = 0x020,
    SHADERPARAM_SLIDE = 0x040,
    SHADERPARAM_EXTRUSION = 0x080,
    SHADERPARAM_MORPH = 0x100,
    SHADERPARAM_CAMERA = 0x200,
    SHADERPARAM_TEXTURES = 0x400,
    SHADERPARAM_FOG = 0x800,
};

class CShader : public CBaseObject {
  public:
    CShader() = default;
    // Releases the effect.
    ~CShader() override;

    virtual void OnLostDevice();
    virtual void OnResetDevice();
    // Writes the effect text for the flags and compiles it; *mask (when given) gets the groups of
    // parameters it declares.
    virtual bool GenerateSource(uint32_t flags, uint32_t influences, uint32_t bones,
                                uint32_t* mask);
    // Loads an effect file and compiles it.
    virtual bool CreateFromFile(const char* name);
    // Creates the effect from the text (length bytes); the log gets the compiler's message on a
    // failure.
    virtual bool Compile(const char* text, uint32_t length);
    virtual bool Begin(uint32_t* passes, uint32_t flags);
    virtual void End();
    virtual void BeginPass(uint32_t pass);
    virtual void EndPass();
    // Sends parameters changed inside a pass to the device.
    virtual void CommitChanges();
    virtual const char* GetParameterByName(const char* name);
    // The parameter of that semantic, or null.
    virtual const char* GetParameterBySemantic(const char* semantic);
    virtual void SetBool(const char* parameter, bool value);
    virtual void SetBoolArray(const char* parameter, const int32_t* values, uint32_t count);
    virtual void SetFloat(const char* parameter, float value);
    virtual void SetFloatArray(const char* parameter, const float* values, uint32_t count);
    virtual void SetInt(const char* parameter, int32_t value);
    virtual void SetIntArray(const char* parameter, const int32_t* values, uint32_t count);
    virtual void SetMatrix(const char* parameter, const float* matrix);
    virtual void SetMatrixArray(const char* parameter, const float* matrices, uint32_t count);
    // The matrices given column by column (each transposed on its way in).
    virtual void SetMatrixTranspose(const char* parameter, const float* matrix);
    virtual void SetMatrixTransposeArray(const char* parameter, const float* matrices,
                                         uint32_t count);
    virtual void SetString(const char* parameter, const char* text);
    // The named texture parameter := the texture object's Direct3D texture (cleared for none).
    virtual void SetTexture(const char* parameter, CTexture* texture);
    // The named vector parameter := four floats.
    virtual void SetVector(const char* parameter, const float* vector);
    virtual void SetVectorArray(const char* parameter, const float* vectors, uint32_t count);

    d3dx::Effect* GetEffect() const { return effect_; }

  private:
    d3dx::Effect* effect_ = nullptr;
};

namespace VeskShaderFx {

// A new effect for the flags, listed for device loss and reset; null when generation or
// compilation fails.
CShader* Create(uint32_t flags, uint32_t influences, uint32_t bones, uint32_t* mask);
// The last reference leaves the list (with the log's release line); then one reference goes.
void Release(CShader* effect);
// OnLostDevice / OnResetDevice of every listed effect in list order, under the module lock.
void OnLostDevice();
void OnResetDevice();
// Deletes every listed effect in list order, whatever its reference count.
void Finalize();

// The effect's operations of the same name; nothing (false) for no effect. End also takes the
// vertex and pixel shaders off the device, which the effect leaves set.
bool Begin(CShader* effect, uint32_t* passes);
void End(CShader* effect);
void BeginPass(CShader* effect, uint32_t pass);
void EndPass(CShader* effect);
void CommitChanges(CShader* effect);
void SetBoolArray(CShader* effect, const char* parameter, const int32_t* values, uint32_t count);
void SetFloat(CShader* effect, const char* parameter, float value);
void SetFloatArray(CShader* effect, const char* parameter, const float* values, uint32_t count);
void SetInt(CShader* effect, const char* parameter, int32_t value);
void SetMatrix(CShader* effect, const char* parameter, const float* matrix);
void SetMatrixArray(CShader* effect, const char* parameter, const float* matrices, uint32_t count);
void SetTexture(CShader* effect, const char* parameter, CTexture* texture);
void SetVector(CShader* effect, const char* parameter, const float* vector);
void SetVectorArray(CShader* effect, const char* parameter, const float* vectors, uint32_t count);

}  // namespace VeskShaderFx
