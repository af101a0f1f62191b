// The shader-effect module.
#include "library/3d/shader_fx.h"

#include "library/core/base_list.h"
#include "library/core/vesk_locks.h"

namespace VeskShaderFx {
namespace {

// The effects created by the shader generator, in creation order.
constinit CBaseList g_effects;

template <class Visit>
void ForEach(Visit visit) {
    CBaseObject* object = g_effects.GetTop();
    while (object) {
        CBaseObject* next = g_effects.GetNext(object);
        visit(static_cast<CShader*>(object));
        object = next;
    }
}

}  // namespace

void OnLostDevice() {
    CCriticalSectionLock lock(VeskLock::ShaderFx);
    ForEach([](CShader* effect) { effect->OnLostDevice(); });
}

void OnResetDevice() {
    CCriticalSectionLock lock(VeskLock::ShaderFx);
    ForEach([](CShader* effect) { effect->OnResetDevice(); });
}

void Finalize() {
    ForEach([](CShader* effect) {
        g_effects.Remove(effect);
        delete effect;
    });
    g_effects.Reset();
}

void CommitChanges(CShader* effect) {
    if (effect) effect->CommitChanges();
}

void SetTexture(CShader* effect, const char* parameter, CTexture* texture) {
    if (effect) effect->SetTexture(parameter, texture);
}

void SetVector(CShader* effect, const char* parameter, const float* vector) {
    if (effect) effect->SetVector(parameter, vector);
}

}  // namespace VeskShaderFx
