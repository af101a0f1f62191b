// Shader effects: the effect-text generator, the effect object and the module's list.
#include "library/3d/shader_fx.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "library/core/base_list.h"
#include "library/core/log.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_texture.h"

using namespace d3d;

namespace {

// The first bit of the group that is set, or the default.
uint32_t FirstOf(uint32_t flags, std::initializer_list<uint32_t> group) {
    // The order of the group matters twice: an earlier entry wins when several bits are set, and
    // the first entry is the result when none is.
    for (uint32_t bit : group)
        if (flags & bit) return bit;
    return *group.begin();
}

void Line(std::string* s, const char* text) {
    *s += text;
    *s += '\n';
}

// The effect text for resolved options (the names, types, semantics and order are what the
// renderers and the effect emulation rely on).
std::string Source(uint32_t kind, uint32_t lights, uint32_t texMode, uint32_t influences,
                   uint32_t bones) {
    const bool toon = texMode == SHADER_TEXTOON;
    const bool worldView = texMode == SHADER_TEXREFLECT || texMode == SHADER_TEXPROJECT;
    // Turns the count back into a flag, relying on the light flags being consecutive bits: three
    // lights give SHADER_LIGHT1 << 2.
    uint32_t lighting = lights == 0 ? SHADER_NOLIGHT : SHADER_LIGHT1 << (lights - 1);
    // The header is built from the resolved options, not the caller's flags, so it agrees with the
    // program text below it.
    std::string s = d3dx::EffectHeader(kind | lighting | texMode, influences, bones) + "\n";
    // Each formatted line has to fit in 160 characters with its terminator; snprintf would cut a
    // longer one and leave broken effect text.
    char buffer[160];
    Line(&s, "//--------------------------------------------------------------------------");
    Line(&s, "// VARIABLE");
    Line(&s, "//--------------------------------------------------------------------------");
    Line(&s, "float4x4 mTransform;");
    Line(&s, "float VertexExtrusion;");
    Line(&s, "float FogParameter[2];");
    Line(&s, "float4 FogTransform;");
    Line(&s, "float SlideTextureU;");
    Line(&s, "float SlideTextureV;");
    Line(&s, "float4 MaterialDiffuse;");
    Line(&s, "float4 MaterialAmbient;");
    if (kind == SHADER_MORPH) Line(&s, "float MorphWeight;");
    if (kind == SHADER_SKIN) {
        std::snprintf(buffer, sizeof buffer, "float4x4 mBoneMatrixArray[%u];", bones);
        Line(&s, buffer);
    }
    // Toon arrives here with no lights, yet its texture coordinate reads LightParameter[0], so
    // that array is declared alone.
    if (toon) {
        Line(&s, "float4 LightParameter[4];");
    } else if (lights > 0) {
        Line(&s, "float4 LightAmbient;");
        Line(&s, "float4 LightSpecular;");
        Line(&s, "bool LightIsUse[4];");
        Line(&s, "bool LightIsDirectional[4];");
        Line(&s, "float LightAttenuation[4];");
        Line(&s, "float4 LightParameter[4];");
        Line(&s, "float4 LightColor[4];");
    }
    if (worldView) Line(&s, "float4x4 mWorldView;");
    Line(&s, "");
    Line(&s, "struct VS_INPUT {");
    Line(&s, "    float4 Position : POSITION;");
    Line(&s, "    float3 Normal : NORMAL;");
    if (kind == SHADER_MORPH) {
        Line(&s, "    float4 TPosition : POSITION1;");
        Line(&s, "    float3 TNormal : NORMAL1;");
    } else if (kind == SHADER_SKIN) {
        Line(&s, "    float4 BlendWeights : BLENDWEIGHT;");
        Line(&s, "    float4 BlendIndices : BLENDINDICES;");
    }
    Line(&s, "    float4 Color : COLOR0;");
    Line(&s, "    float2 TexUV : TEXCOORD0;");
    Line(&s, "};");
    Line(&s, "struct VS_OUTPUT {");
    Line(&s, "    float4 Position : POSITION;");
    Line(&s, "    float4 Color : COLOR0;");
    Line(&s, "    float2 TexUV0 : TEXCOORD0;");
    Line(&s, "    float3 TexUV1 : TEXCOORD1;");
    Line(&s, "    float Fog : FOG;");
    Line(&s, "};");
    // Each light is clamped at black before it is added, so a light behind the surface cannot
    // darken what another one gives. LightParameter holds a direction for directional lights and a
    // position for the others.
    if (lights > 0) {
        Line(&s, "float4 ComputeLight(int i, float3 normal, float3 position) {");
        Line(&s, "    if (!LightIsUse[i]) return float4(0, 0, 0, 0);");
        Line(&s, "    float intensity = LightIsDirectional[i]");
        Line(&s, "        ? -dot(LightParameter[i].xyz, normal)");
        Line(&s, "        : -dot(normalize(position - LightParameter[i].xyz), normal);");
        Line(&s, "    return max(float4(0, 0, 0, 1), LightColor[i] * intensity);");
        Line(&s, "}");
    }
    Line(&s, "VS_OUTPUT VertexShader_00(VS_INPUT Input) {");
    Line(&s, "    VS_OUTPUT Output = (VS_OUTPUT)0;");
    // Morphing blends linearly from the input to the target: weight 0 keeps Position and 1 gives
    // TPosition. With 10, 20 and a weight of 0.25, the result is 10 - (10 - 20) * 0.25 = 12.5.
    if (kind == SHADER_MORPH) {
        Line(&s,
             "    float4 position = Input.Position - (Input.Position - Input.TPosition) * "
             "MorphWeight;");
        Line(&s,
             "    float3 normal = Input.Normal - (Input.Normal - Input.TNormal) * MorphWeight;");
    } else if (kind == SHADER_SKIN) {
        // The indices come in as a packed colour, with components from 0 to 1; D3DCOLORtoUBYTE4
        // turns them back into integers that can index the bone array.
        Line(&s, "    int4 bone = D3DCOLORtoUBYTE4(Input.BlendIndices);");
        Line(&s, "    float weights[4] = (float[4])Input.BlendWeights;");
        Line(&s, "    float last = 1.0f;");
        Line(&s, "    float3 position = 0, normal = 0;");
        // The last bone takes whatever weight the others leave, so the weights add up to 1. With
        // three influences and weights 0.5 and 0.3, bone[2] gets 0.2. With one influence the loop
        // writes nothing and bone[0] gets the full 1.0. Zero influences must not get here, because
        // influences - 1 would wrap.
        for (uint32_t i = 0; i + 1 < influences; ++i) {
            std::snprintf(buffer, sizeof buffer,
                          "    position += mul(Input.Position, mBoneMatrixArray[bone[%u]]).xyz * "
                          "weights[%u];",
                          i, i);
            Line(&s, buffer);
            std::snprintf(buffer, sizeof buffer,
                          "    normal += mul(Input.Normal, (float3x3)mBoneMatrixArray[bone[%u]]) * "
                          "weights[%u];",
                          i, i);
            Line(&s, buffer);
            std::snprintf(buffer, sizeof buffer, "    last -= weights[%u];", i);
            Line(&s, buffer);
        }
        std::snprintf(buffer, sizeof buffer,
                      "    position += mul(Input.Position, mBoneMatrixArray[bone[%u]]).xyz * last;",
                      influences - 1);
        Line(&s, buffer);
        std::snprintf(
            buffer, sizeof buffer,
            "    normal += mul(Input.Normal, (float3x3)mBoneMatrixArray[bone[%u]]) * last;",
            influences - 1);
        Line(&s, buffer);
    } else {
        Line(&s, "    float4 position = Input.Position;");
        Line(&s, "    float3 normal = Input.Normal;");
    }
    // The skinned position is a float3 and needs its w of 1 added here. The other kinds carry a
    // float4, so the normal is widened with 0 to leave w unchanged.
    if (kind == SHADER_SKIN)
        Line(&s, "    float4 p = float4(position + normal * VertexExtrusion, 1.0f);");
    else
        Line(&s, "    float4 p = position + float4(normal, 0) * VertexExtrusion;");
    Line(&s, "    Output.Position = mul(p, mTransform);");
    // Fog is linear in the dot product, with a scale and an offset: a product of 30 with
    // parameters -0.01 and 1.2 gives 0.9. The clamp keeps it between 0 and 1.
    Line(&s,
         "    Output.Fog = clamp(dot(p, FogTransform) * FogParameter[0] + FogParameter[1], 0, "
         "1);");
    if (lights == 0) {
        Line(&s, "    Output.Color = MaterialDiffuse;");
    } else {
        Line(&s, "    float4 light = 0;");
        for (uint32_t i = 0; i < lights; ++i) {
            std::snprintf(buffer, sizeof buffer, "    light += ComputeLight(%u, normal, p.xyz);",
                          i);
            Line(&s, buffer);
        }
        // Ambient is a floor, not an addition: with light 0.2, ambient 0.3 and diffuse 0.5 the
        // colour is 0.3 * 0.5 = 0.15. Alpha is then set from the material alone, so lighting
        // cannot change transparency.
        Line(&s, "    Output.Color = min(max(light, LightAmbient) * MaterialDiffuse, 1);");
        Line(&s, "    Output.Color.a = MaterialDiffuse.a;");
    }
    Line(&s, "    Output.TexUV0 = Input.TexUV + float2(SlideTextureU, SlideTextureV);");
    switch (texMode) {
        case SHADER_TEXTOON:
            // Maps the dot product from -1..1 to 0..1, so a normal at right angles to the light
            // vector lands at 0.5. The scalar fills all three components of TexUV1.
            Line(&s, "    Output.TexUV1 = dot(LightParameter[0].xyz, normal) * 0.5f + 0.5f;");
            break;
        case SHADER_TEXREFLECT:
            // The reflection is worked out in view space from the negated vertex position, and its
            // x and y are moved from -1..1 to 0..1 as texture coordinates.
            Line(&s, "    float3 eye = normalize(-mul(p, mWorldView).xyz);");
            Line(&s, "    float3 n = mul(normal, (float3x3)mWorldView);");
            Line(&s, "    Output.TexUV1.xy = reflect(eye, n).xy * 0.5f + 0.5f;");
            break;
        case SHADER_TEXPROJECT:
            // Replaces the TexUV0 written above with the vertex's screen position. At x = 1, y =
            // 1, w = 2 this gives (0.75, 0.25) before the normal's shift; y is negated because
            // texture rows run downwards. In this mode the slide values scale the shift by the
            // normal instead of scrolling the texture. TexUV1 keeps the zeros it was initialised
            // with.
            Line(&s, "    float3 n = mul(Input.Normal, (float3x3)mWorldView);");
            Line(&s,
                 "    Output.TexUV0 = float2(Output.Position.x / Output.Position.w * 0.5f + "
                 "0.5f + n.x * SlideTextureU,");
            Line(&s,
                 "        Output.Position.y / Output.Position.w * -0.5f + 0.5f + n.y * "
                 "SlideTextureV);");
            break;
        default:
            Line(&s, "    Output.TexUV1.xy = Output.TexUV0;");
            break;
    }
    Line(&s, "    return Output;");
    Line(&s, "}");
    Line(&s, "technique Technique00 {");
    Line(&s, "    pass Pass00 {");
    Line(&s, "        VertexShader = compile vs_2_0 VertexShader_00();");
    Line(&s, "    }");
    Line(&s, "}");
    return s;
}

}  // namespace

// ---- CShader ----------------------------------------------------------------------------------

CShader::~CShader() {
    if (effect_) effect_->Release();
    effect_ = nullptr;
}

void CShader::OnLostDevice() {
    if (effect_) effect_->OnLostDevice();
}

void CShader::OnResetDevice() {
    if (effect_) effect_->OnResetDevice();
}

// Settles conflicting or absent flags into one kind, one texture mode and one light count, reports
// the matching parameter mask, then writes the text with Source and hands it to Compile.
bool CShader::GenerateSource(uint32_t flags, uint32_t influences, uint32_t bones, uint32_t* mask) {
    uint32_t kind = FirstOf(flags, {SHADER_PLAIN, SHADER_MORPH, SHADER_SKIN});
    // Skinning without influences or bones falls back to the plain kind, which also keeps Source
    // away from influences - 1 at zero.
    if (kind == SHADER_SKIN && (influences == 0 || bones == 0)) kind = SHADER_PLAIN;
    uint32_t texMode =
        FirstOf(flags, {SHADER_TEXPLAIN, SHADER_TEXTOON, SHADER_TEXREFLECT, SHADER_TEXPROJECT});
    // Toon drops the requested lights. texMode has already been read, so changing flags here
    // affects only the lighting choice below, where SHADER_NOLIGHT comes first in the group and
    // makes lights 0.
    if (texMode == SHADER_TEXTOON) flags = (flags & ~0xF8u) | SHADER_NOLIGHT;
    uint32_t lighting = FirstOf(
        flags, {SHADER_NOLIGHT, SHADER_LIGHT1, SHADER_LIGHT2, SHADER_LIGHT3, SHADER_LIGHT4});
    uint32_t lights = lighting == SHADER_NOLIGHT  ? 0
                      : lighting == SHADER_LIGHT1 ? 1
                      : lighting == SHADER_LIGHT2 ? 2
                      : lighting == SHADER_LIGHT3 ? 3
                                                  : 4;
    // The skinned program takes one to four pieces.
    if (kind == SHADER_SKIN && influences > 4) influences = 4;
    // Starts from the bits common to every generated effect, then adds those for parameters that
    // Source declares only in some modes. The conditions here have to stay in step with the
    // declarations there; toon sets the lights bit even with lights at 0 because it uses
    // LightParameter.
    uint32_t m = 0x8E1;
    if (kind == SHADER_MORPH) m |= SHADERPARAM_MORPH;
    if (kind == SHADER_SKIN) m |= SHADERPARAM_BONES;
    if (lights > 0 || texMode == SHADER_TEXTOON) m |= SHADERPARAM_LIGHTS;
    if (texMode == SHADER_TEXREFLECT || texMode == SHADER_TEXPROJECT) m |= SHADERPARAM_WORLDVIEW;
    // Written before compiling, so the caller gets a mask even when this method returns false.
    if (mask) *mask = m;
    std::string text = Source(kind, lights, texMode, influences, bones);
    // The length passed includes the terminating null.
    return Compile(text.c_str(), uint32_t(text.size() + 1));
}

bool CShader::CreateFromFile(const char* name) {
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!VeskFile::Load(name, &buffer, &size)) {
        Vesk::LogRed("エフェクトファイルの読み込みに失敗しました [ %s ]", name ? name : "");
        Vesk::LogLineBreak();
        return false;
    }
    // The loaded buffer belongs to this method and is freed whether or not the text compiles, so
    // the name in the log is the only trace of a failed load.
    bool ok = Compile(static_cast<const char*>(buffer), size);
    Vesk::MemFree(buffer);
    return ok;
}

// Drops the previous effect first, so a failed compile leaves the object without one. The methods
// that use effect_ then do nothing, or return false or null, until a later compile succeeds.
bool CShader::Compile(const char* text, uint32_t length) {
    if (effect_) effect_->Release();
    effect_ = nullptr;
    std::string errors;
    if (Succeeded(d3dx::CreateEffect(Vesk3D::GetDevice(), text, length, &effect_, &errors)))
        return true;
    Vesk::LogRed("エフェクトの読み込みに失敗しました。");
    Vesk::LogLineBreak();
    if (!errors.empty()) {
        Vesk::LogRed("  -> Shader Compile Error [ %s ]", errors.c_str());
        Vesk::LogLineBreak();
    }
    return false;
}

// Without an effect this returns false and leaves passes unwritten, so the caller should test the
// result before looping over passes.
bool CShader::Begin(uint32_t* passes, uint32_t flags) {
    return effect_ && Succeeded(effect_->Begin(passes, flags));
}

void CShader::End() {
    if (effect_) effect_->End();
}

void CShader::BeginPass(uint32_t pass) {
    if (effect_) effect_->BeginPass(pass);
}

void CShader::EndPass() {
    if (effect_) effect_->EndPass();
}

// Parameters changed between BeginPass and EndPass reach the device only after this call; those
// set before BeginPass do not need it.
void CShader::CommitChanges() {
    if (effect_) effect_->CommitChanges();
}

const char* CShader::GetParameterByName(const char* name) {
    return effect_ ? effect_->GetParameterByName(name) : nullptr;
}

const char* CShader::GetParameterBySemantic(const char* semantic) {
    return effect_ ? effect_->GetParameterBySemantic(semantic) : nullptr;
}

void CShader::SetBool(const char* parameter, bool value) {
    const int32_t one = value ? 1 : 0;
    SetBoolArray(parameter, &one, 1);
}

// Booleans travel as floats: each nonzero entry becomes 1.0 and zero becomes 0.0, so 5 and -1 both
// count as true. SetBool comes through here as an array of one.
void CShader::SetBoolArray(const char* parameter, const int32_t* values, uint32_t count) {
    if (!effect_ || !values) return;
    std::vector<float> all(count);
    for (uint32_t k = 0; k < count; ++k) all[k] = values[k] ? 1.0f : 0.0f;
    effect_->SetFloats(parameter, all.data(), count);
}

void CShader::SetFloat(const char* parameter, float value) {
    SetFloatArray(parameter, &value, 1);
}

void CShader::SetFloatArray(const char* parameter, const float* values, uint32_t count) {
    if (effect_) effect_->SetFloats(parameter, values, count);
}

// Integers also travel as floats, which are exact only up to 16777216 in magnitude; 16777217
// arrives as 16777216.
void CShader::SetInt(const char* parameter, int32_t value) {
    SetFloat(parameter, float(value));
}

void CShader::SetIntArray(const char* parameter, const int32_t* values, uint32_t count) {
    if (!effect_ || !values) return;
    std::vector<float> all(values, values + count);
    effect_->SetFloats(parameter, all.data(), count);
}

void CShader::SetMatrix(const char* parameter, const float* matrix) {
    SetFloatArray(parameter, matrix, 16);
}

// The count is in matrices and becomes floats here: three matrices read 48 consecutive values.
void CShader::SetMatrixArray(const char* parameter, const float* matrices, uint32_t count) {
    SetFloatArray(parameter, matrices, 16 * count);
}

void CShader::SetMatrixTranspose(const char* parameter, const float* matrix) {
    SetMatrixTransposeArray(parameter, matrix, 1);
}

void CShader::SetMatrixTransposeArray(const char* parameter, const float* matrices,
                                      uint32_t count) {
    if (effect_ && matrices) effect_->SetMatrixTranspose(parameter, matrices, count);
}

void CShader::SetString(const char* parameter, const char* text) {
    if (effect_) effect_->SetString(parameter, text);
}

// The Release gives back the reference obtained through GetTexture once the effect has been handed
// the texture. A null texture passes null on, which clears the parameter.
void CShader::SetTexture(const char* parameter, CTexture* texture) {
    if (!effect_) return;
    Texture* t = nullptr;
    if (texture) texture->GetTexture(&t);
    effect_->SetTexture(parameter, t);
    if (t) t->Release();
}

void CShader::SetVector(const char* parameter, const float* vector) {
    SetFloatArray(parameter, vector, 4);
}

// The count is in vectors of four floats, so two vectors read eight values.
void CShader::SetVectorArray(const char* parameter, const float* vectors, uint32_t count) {
    SetFloatArray(parameter, vectors, 4 * count);
}

// ---- VeskShaderFx ------------------------------------------------------------------------------

namespace VeskShaderFx {
namespace {

// The effects created by the shader generator, in creation order.
constinit CBaseList g_effects;

// The successor is fetched before the visit, so the visitor may unlink or delete the object it is
// given. Finalize depends on this.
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

// An effect joins the list only after its text has compiled, so a failed one is released without
// having to be unlinked.
CShader* Create(uint32_t flags, uint32_t influences, uint32_t bones, uint32_t* mask) {
    Vesk::LogBlue("VeskShaderFx::Create");
    auto* effect = new (std::nothrow) CShader;
    if (!effect) {
        Vesk::Log(" : ");
        Vesk::LogRed("エフェクトの作成に失敗しました。");
        Vesk::LogLineBreak();
        return nullptr;
    }
    if (!effect->GenerateSource(flags, influences, bones, mask)) {
        effect->Release();
        return nullptr;
    }
    g_effects.InsertTail(effect);
    Vesk::Log(" : ");
    // The logged address is cut to its low 32 bits, so on a 64-bit build it identifies the effect
    // in the log but is not the full pointer.
    Vesk::Log("[ 0x%08X ] : ", uint32_t(reinterpret_cast<uintptr_t>(effect)));
    Vesk::LogGreen("Complete");
    Vesk::LogLineBreak();
    return effect;
}

// A count of 1 means this call gives up the last reference, so the effect must leave the list
// before Release destroys it. The count is read beforehand because the object may be gone
// afterwards. With more references the effect stays listed and still gets device notifications.
void Release(CShader* effect) {
    if (!effect) return;
    CCriticalSectionLock lock(VeskLock::ShaderFx);
    if (effect->GetRefCount() == 1) {
        g_effects.Remove(effect);
        Vesk::LogRed("VeskShaderFx::Release");
        Vesk::Log(" : [ 0x%08X ] [Reference %u]", uint32_t(reinterpret_cast<uintptr_t>(effect)),
                  1u);
        Vesk::LogLineBreak();
    }
    effect->Release();
}

void OnLostDevice() {
    // Release takes the same lock, so it cannot unlink an effect while this walk is standing on
    // it.
    CCriticalSectionLock lock(VeskLock::ShaderFx);
    ForEach([](CShader* effect) { effect->OnLostDevice(); });
}

void OnResetDevice() {
    CCriticalSectionLock lock(VeskLock::ShaderFx);
    ForEach([](CShader* effect) { effect->OnResetDevice(); });
}

// Deletes each listed effect whatever its reference count, so a pointer still held by a caller is
// dangling afterwards and must not be passed to Release.
void Finalize() {
    ForEach([](CShader* effect) {
        g_effects.Remove(effect);
        delete effect;
    });
    g_effects.Reset();
}

bool Begin(CShader* effect, uint32_t* passes) {
    // With this flag the effect does not save and restore the shaders around its passes, which is
    // why End below clears them.
    return effect && effect->Begin(passes, 2);  // D3DXFX_DONOTSAVESHADERSTATE
}

void End(CShader* effect) {
    if (!effect) return;
    effect->End();
    if (Device* device = Vesk3D::GetDevice()) {
        // Clearing both shaders returns the device to fixed-function processing, so later draws do
        // not run with the effect's program.
        device->SetPixelShader(nullptr);
        device->SetVertexShader(nullptr);
    }
}

void BeginPass(CShader* effect, uint32_t pass) {
    if (effect) effect->BeginPass(pass);
}

void EndPass(CShader* effect) {
    if (effect) effect->EndPass();
}

void CommitChanges(CShader* effect) {
    if (effect) effect->CommitChanges();
}

// This setter and those below pass straight to the CShader method of the same name. A null effect
// is ignored, so a caller whose Create failed can keep its calls unguarded.
void SetBoolArray(CShader* effect, const char* parameter, const int32_t* values, uint32_t count) {
    if (effect) effect->SetBoolArray(parameter, values, count);
}

void SetFloat(CShader* effect, const char* parameter, float value) {
    if (effect) effect->SetFloat(parameter, value);
}

void SetFloatArray(CShader* effect, const char* parameter, const float* values, uint32_t count) {
    if (effect) effect->SetFloatArray(parameter, values, count);
}

void SetInt(CShader* effect, const char* parameter, int32_t value) {
    if (effect) effect->SetInt(parameter, value);
}

// Reads 16 floats from matrix.
void SetMatrix(CShader* effect, const char* parameter, const float* matrix) {
    if (effect) effect->SetMatrix(parameter, matrix);
}

void SetMatrixArray(CShader* effect, const char* parameter, const float* matrices, uint32_t count) {
    if (effect) effect->SetMatrixArray(parameter, matrices, count);
}

void SetTexture(CShader* effect, const char* parameter, CTexture* texture) {
    if (effect) effect->SetTexture(parameter, texture);
}

void SetVector(CShader* effect, const char* parameter, const float* vector) {
    if (effect) effect->SetVector(parameter, vector);
}

// As in CShader, count is in vectors, not floats.
void SetVectorArray(CShader* effect, const char* parameter, const float* vectors, uint32_t count) {
    if (effect) effect->SetVectorArray(parameter, vectors, count);
}

}  // namespace VeskShaderFx
