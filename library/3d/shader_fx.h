// Shader effects: the effect objects and the module that lists them so that device loss and
// reset reach every one.
#pragma once
#include "library/core/base_object.h"

class CTexture;

// One compiled effect. The effect itself is made by the shader generator; an object without one
// has nothing to release or restore.
class CShader : public CBaseObject {
  public:
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}
    // Sends parameters changed inside a pass to the device.
    virtual void CommitChanges() {}
    // The named texture parameter := the texture object's Direct3D texture (cleared for none).
    virtual void SetTexture(const char* /*parameter*/, CTexture* /*texture*/) {}
    // The named vector parameter := four floats.
    virtual void SetVector(const char* /*parameter*/, const float* /*vector*/) {}
};

namespace VeskShaderFx {

// OnLostDevice / OnResetDevice of every listed effect in list order, under the module lock.
void OnLostDevice();
void OnResetDevice();
// Deletes every listed effect in list order, whatever its reference count.
void Finalize();

// The effect's operations of the same name; nothing for no effect.
void CommitChanges(CShader* effect);
void SetTexture(CShader* effect, const char* parameter, CTexture* texture);
void SetVector(CShader* effect, const char* parameter, const float* vector);

}  // namespace VeskShaderFx
