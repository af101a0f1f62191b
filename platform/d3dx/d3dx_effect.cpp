// The effect emulation: reading generated effect text, parameters by name, the pass, and the
// software vertex program.
#include "platform/d3dx/d3dx_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace d3dx {

using namespace d3d;

namespace {

// One format string both writes the header (EffectHeader) and reads it back (CreateEffect), so the
// two cannot drift apart.
constexpr const char* kHeader = "// Quorvel effect: flags 0x%X influences %u bones %u";

// Floats one element of a declared type takes; 0 for a type the generator never writes.
uint32_t TypeFloats(const std::string& type) {
    // Flags and integers are kept as one float each, so all parameters share the same storage and
    // SetFloats can set them.
    if (type == "float4x4") return 16;
    if (type == "float4") return 4;
    if (type == "float" || type == "bool" || type == "int") return 1;
    return 0;
}

// row x matrix (the 3 x 3 part when w is 0).
void Transform(const float* v, float w, const float* m, float* out) {
    // Vectors are rows, so the translation sits in m[12] to m[14] and w = 0 drops it. The input is
    // read again for each output, so out must not overlap v.
    for (int k = 0; k < 4; ++k)
        out[k] = v[0] * m[k] + v[1] * m[4 + k] + v[2] * m[8 + k] + w * m[12 + k];
}

float Dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalize3(float* v) {
    float l = std::sqrt(Dot3(v, v));
    // A vector of length zero is left as it is instead of being divided by zero.
    if (l > 0)
        for (int i = 0; i < 3; ++i) v[i] /= l;
}

// Sixteen zeros cover a whole matrix, or four lights of four floats, when a missing parameter is
// read through Value.
const float kZero[16] = {};

// The value of a parameter, or zeros when the effect does not declare it (the generator
// declares every one a program reads, so that happens only for the groups it leaves out).
const float* Value(const EffectParameters& p, const char* name) {
    const float* v = p.Get(name);
    return v ? v : kZero;
}

// Ties the vertex program to the device's shader interface. The parameters are shared with the
// Effect, so values set there are seen by the next Process, and they live on for as long as the
// shader does.
class EffectShader : public VertexShader {
  public:
    EffectShader(const EffectProgram& program, std::shared_ptr<EffectParameters> parameters)
        : program_(program), parameters_(std::move(parameters)) {}
    void Process(const VertexInput& in, VertexOutput* out) const override {
        RunEffectProgram(program_, *parameters_, in, out);
    }

  private:
    EffectProgram program_;
    std::shared_ptr<EffectParameters> parameters_;
};

}  // namespace

std::string EffectHeader(uint32_t flags, uint32_t influences, uint32_t bones) {
    char line[96];
    std::snprintf(line, sizeof line, kHeader, flags, influences, bones);
    return line;
}

// A null name is looked up as an empty one, since a string cannot be built from null. The pointer
// stays good across SetFloats, which writes in place and never resizes.
const float* EffectParameters::Get(const char* name) const {
    auto it = values.find(name ? name : "");
    return it == values.end() ? nullptr : it->second.data();
}

// ---- Effect ----------------------------------------------------------------------------------

Effect::Effect(Device* device, const EffectProgram& program,
               std::shared_ptr<EffectParameters> parameters)
    : device_(device), program_(program), parameters_(std::move(parameters)) {
    // The reference is given back in the destructor. A null device is allowed here, but BeginPass
    // then refuses.
    if (device_) device_->AddRef();
    shader_ = new EffectShader(program_, parameters_);
}

// Gives back the references held on textures, shader and device. Texture slots may be null,
// because SetTexture stores null to clear one.
Effect::~Effect() {
    for (auto& [name, texture] : textures_)
        if (texture) texture->Release();
    shader_->Release();
    if (device_) device_->Release();
}

// There is one pass, numbered 0. The calls run Begin, BeginPass, EndPass, End, and one out of turn
// gets D3DERR_INVALIDCALL.
HRESULT Effect::Begin(uint32_t* passes, uint32_t) {
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    if (passes) *passes = 1;
    return D3D_OK;
}

HRESULT Effect::End() {
    if (!begun_) return D3DERR_INVALIDCALL;
    // A pass still open is closed here, so the next Begin starts with no pass active.
    if (inPass_) EndPass();
    begun_ = false;
    return D3D_OK;
}

HRESULT Effect::BeginPass(uint32_t pass) {
    if (!begun_ || inPass_ || pass != 0 || !device_) return D3DERR_INVALIDCALL;
    // The pass counts as open even when setting the shader fails, so EndPass or End is still
    // needed after an error.
    inPass_ = true;
    return device_->SetVertexShader(shader_);
}

// Only the state changes; the vertex shader stays set on the device.
HRESULT Effect::EndPass() {
    if (!inPass_) return D3DERR_INVALIDCALL;
    inPass_ = false;
    return D3D_OK;
}

// The handle returned is the key text held in the map, not the caller's pointer. Declared
// parameters come first; a texture's name is known only once SetTexture has stored it.
const char* Effect::GetParameterByName(const char* name) const {
    auto it = parameters_->values.find(name ? name : "");
    if (it != parameters_->values.end()) return it->first.c_str();
    auto t = textures_.find(name ? name : "");
    return t == textures_.end() ? nullptr : t->first.c_str();
}

HRESULT Effect::SetFloats(const char* name, const float* values, uint32_t count) {
    auto it = parameters_->values.find(name ? name : "");
    if (it == parameters_->values.end() || (!values && count)) return D3DERR_INVALIDCALL;
    // Floats beyond the declared size are dropped, and a shorter array leaves the rest of the
    // parameter unchanged.
    std::copy(values, values + std::min<size_t>(count, it->second.size()), it->second.begin());
    return D3D_OK;
}

// Swaps rows and columns of each matrix before storing. A translation in elements 3, 7 and 11
// lands in 12, 13 and 14, where Transform looks for it.
HRESULT Effect::SetMatrixTranspose(const char* name, const float* matrices, uint32_t count) {
    std::vector<float> t(size_t(count) * 16);
    for (uint32_t k = 0; k < count; ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t[k * 16 + r * 4 + c] = matrices[k * 16 + c * 4 + r];
    return SetFloats(name, t.data(), uint32_t(t.size()));
}

HRESULT Effect::SetTexture(const char* name, BaseTexture* texture) {
    if (!name) return D3DERR_INVALIDCALL;
    // The new texture is referenced before the old one is released, so setting the same texture
    // again cannot destroy it in between.
    if (texture) texture->AddRef();
    BaseTexture*& slot = textures_[name];
    if (slot) slot->Release();
    slot = texture;
    return D3D_OK;
}

// ---- reading the text --------------------------------------------------------------------------

// The header gives the options; the variable section (up to the first structure) declares the
// parameters as "type name;" or "type name[count];"; the vertex program and the technique must
// be the generator's.
HRESULT CreateEffect(Device* device, const char* text, uint32_t length, Effect** effect,
                     std::string* errors) {
    // Gives each refusal one path: the cause goes to errors if the caller wants it, and the result
    // is D3DERR_INVALIDCALL.
    auto fail = [errors](const char* why) {
        if (errors) *errors = why;
        return D3DERR_INVALIDCALL;
    };
    if (!effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    if (!text || length == 0) return fail("empty effect text");
    // The text may end at a terminator before length or have none at all; strnlen handles both
    // without reading past length.
    std::string source(text, strnlen(text, length));
    unsigned flags = 0, influences = 0, bones = 0;
    if (std::sscanf(source.c_str(), kHeader, &flags, &influences, &bones) != 3)
        return fail("not an effect of the shader generator (no header line)");
    EffectProgram program;
    program.vertexKind = flags & (FX_PLAIN | FX_MORPH | FX_SKIN);
    // The lighting choice is one of five bits, 0x08 to 0x80.
    uint32_t lighting = flags & 0xF8;
    program.texMode = flags & (FX_TEXPLAIN | FX_TEXTOON | FX_TEXREFLECT | FX_TEXPROJECT);
    program.influences = influences;
    program.bones = bones;
    // v & (v - 1) clears the lowest set bit, so it is zero only for a single bit: 6 & 5 leaves 4
    // and is refused. The zero test catches a group with no choice.
    bool oneBit = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }(program.vertexKind) &&
                  lighting != 0 && (lighting & (lighting - 1)) == 0 && program.texMode != 0 &&
                  (program.texMode & (program.texMode - 1)) == 0;
    if (!oneBit) return fail("the header names no single choice of each option group");
    // The light count follows from the bit's position: 0x20 is bit 5, so 5 - 3 = 2 lights, and
    // 0x80 gives the largest count, 4.
    program.lights = lighting == FX_NOLIGHT ? 0 : uint32_t(std::log2(lighting)) - 3;
    // RunEffectProgram relies on these bounds: its weight and bone arrays hold four entries, it
    // writes weights[influences - 1], and it clamps bone indices to bones - 1.
    if (program.vertexKind == FX_SKIN && (influences < 1 || influences > 4 || bones == 0))
        return fail("skinning needs 1 to 4 influences and a bone matrix count");

    auto parameters = std::make_shared<EffectParameters>();
    size_t end = source.find("struct ");
    if (end == std::string::npos) return fail("no input structure");
    std::istringstream lines(source.substr(0, end));
    std::string line;
    while (std::getline(lines, line)) {
        // Comments are cut before parsing, which also makes the header line blank, so it is
        // skipped below.
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.resize(comment);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        char type[32], name[64];
        unsigned count = 1;
        int used = 0;
        // The array form is tried first. For "float4 MaterialDiffuse;" it stops at the missing
        // bracket with two fields read and count still 1, and the second form then matches. The
        // widths 31 and 63 leave room for the terminators.
        if (std::sscanf(line.c_str(), " %31s %63[A-Za-z0-9_][%u]; %n", type, name, &count, &used) ==
                3 ||
            std::sscanf(line.c_str(), " %31s %63[A-Za-z0-9_]; %n", type, name, &used) == 2) {
            uint32_t floats = TypeFloats(type);
            // The limit on count bounds the storage one declaration can ask for: at most 256
            // matrices, 4096 floats.
            if (floats == 0 || count == 0 || count > 256)
                return fail("a declaration of a type the generator does not write");
            // A parameter starts as zeros and gets its final size here. A name declared twice
            // takes the size of the later declaration.
            parameters->values[name].assign(size_t(floats) * count, 0.0f);
            continue;
        }
        return fail("a line in the variable section that declares nothing");
    }
    for (const char* needed : {"mTransform", "VertexExtrusion", "FogParameter", "FogTransform",
                               "SlideTextureU", "SlideTextureV", "MaterialDiffuse"})
        if (!parameters->Get(needed)) return fail("a parameter every effect declares is missing");
    if (program.vertexKind == FX_MORPH && !parameters->Get("MorphWeight"))
        return fail("the morphing weight is not declared");
    // Looking up an undeclared array adds an empty entry, whose size 0 cannot match since bones is
    // not zero here. For 50 bones the array must hold 800 floats.
    if (program.vertexKind == FX_SKIN &&
        parameters->values["mBoneMatrixArray"].size() != size_t(bones) * 16)
        return fail("the bone matrices are not declared for the bone count");
    if (program.lights > 0 && !parameters->Get("LightColor"))
        return fail("the light parameters are not declared");
    // The shader text is only searched for these names, never compiled. What runs is
    // RunEffectProgram, steered by the header's options.
    for (const char* needed : {"VS_OUTPUT VertexShader_00(", "technique Technique00", "pass Pass00",
                               "compile vs_2_0 VertexShader_00()"})
        if (source.find(needed) == std::string::npos)
            return fail("the vertex shader or technique is not the generator's");
    *effect = new Effect(device, program, parameters);
    return D3D_OK;
}

// ---- the vertex program ------------------------------------------------------------------------

void RunEffectProgram(const EffectProgram& program, const EffectParameters& p,
                      const VertexInput& in, VertexOutput* out) {
    float position[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
    float normal[3] = {in.normal[0], in.normal[1], in.normal[2]};
    if (program.vertexKind == FX_MORPH) {
        float weight = Value(p, "MorphWeight")[0];
        for (int i = 0; i < 3; ++i) {
            // Weight 0 keeps the first shape and 1 gives the second: from 10 towards 14 at 0.25
            // the result is 11. The normal is blended likewise and not brought back to unit
            // length.
            position[i] -= (position[i] - in.position1[i]) * weight;
            normal[i] -= (normal[i] - in.normal1[i]) * weight;
        }
    } else if (program.vertexKind == FX_SKIN) {
        // D3DCOLORtoUBYTE4: the colour's bytes in memory order.
        int bone[4];
        const float* b = in.blendIndices;
        const int order[4] = {2, 1, 0, 3};
        // An index byte arrives as a fraction of 255. The factor is slightly over 255 so that
        // rounding error cannot make the cut to int fall one short, say 6 for 7.
        for (int i = 0; i < 4; ++i) bone[i] = int(b[order[i]] * 255.001953f);
        const float* bones = Value(p, "mBoneMatrixArray");
        float weights[4], rest = 1.0f;
        uint32_t k = program.influences;
        // The vertex supplies one weight fewer than there are influences, and the last bone gets
        // what is left of 1. With three influences, 0.5 and 0.3 leave 0.2.
        for (uint32_t i = 0; i + 1 < k; ++i) rest -= weights[i] = in.blendWeights[i];
        weights[k - 1] = k == 1 ? 1.0f : rest;
        float pos[4] = {}, nor[4] = {};
        for (uint32_t i = 0; i < k; ++i) {
            // Indices outside the bone array are held to its first or last matrix, so the read
            // stays within the declared floats.
            int index = std::clamp(bone[i], 0, int(program.bones) - 1);
            const float* m = bones + 16 * index;
            float tp[4], tn[4];
            Transform(position, 1.0f, m, tp);
            Transform(normal, 0.0f, m, tn);
            for (int c = 0; c < 3; ++c) {
                pos[c] += tp[c] * weights[i];
                nor[c] += tn[c] * weights[i];
            }
        }
        // Copied back only after the loop, as each bone must transform the original position and
        // normal.
        std::copy(pos, pos + 3, position);
        std::copy(nor, nor + 3, normal);
    }
    // Moves the vertex along its normal before mTransform is applied, so the distance is in the
    // units of the skinned or morphed position and scales with the normal's length.
    float extrusion = Value(p, "VertexExtrusion")[0];
    for (int i = 0; i < 3; ++i) position[i] += normal[i] * extrusion;
    position[3] = 1.0f;
    Transform(position, 1.0f, Value(p, "mTransform"), out->position);

    const float* fogTransform = Value(p, "FogTransform");
    const float* fogParameter = Value(p, "FogParameter");
    // FogTransform yields a depth, which FogParameter scales and offsets. With -0.01 and 1.1,
    // depth 60 gives 0.5; the clamp holds nearer and farther vertices to 1 and 0.
    float fogZ = Dot3(position, fogTransform) + position[3] * fogTransform[3];
    out->fog = std::clamp(fogZ * fogParameter[0] + fogParameter[1], 0.0f, 1.0f);

    const float* diffuse = Value(p, "MaterialDiffuse");
    if (program.lights == 0) {
        std::copy(diffuse, diffuse + 4, out->diffuse);
    } else {
        // The two flag arrays hold one float a light, the parameters and colours four. An effect
        // that does not declare LightIsUse reads zeros here, so its lights are all off.
        const float* isUse = Value(p, "LightIsUse");
        const float* directional = Value(p, "LightIsDirectional");
        const float* parameter = Value(p, "LightParameter");
        const float* colour = Value(p, "LightColor");
        float sum[4] = {};
        for (uint32_t l = 0; l < program.lights; ++l) {
            if (isUse[l] == 0) continue;
            const float* lp = parameter + 4 * l;
            float intensity;
            if (directional[l] != 0) {
                // For a directional light the parameter is the way the light travels, so the sign
                // is turned to make a surface facing it positive.
                intensity = -Dot3(lp, normal);
            } else {
                // Otherwise the parameter is the light's position, and the direction runs from it
                // to the vertex. Distance does not weaken the light.
                float d[3] = {position[0] - lp[0], position[1] - lp[1], position[2] - lp[2]};
                Normalize3(d);
                intensity = -Dot3(d, normal);
            }
            for (int c = 0; c < 4; ++c)
                sum[c] += std::max(c == 3 ? 1.0f : 0.0f, colour[4 * l + c] * intensity);
        }
        // Ambient is a floor under the summed light, not an addition: light 0.2 with ambient 0.3
        // and material 0.5 gives 0.15. Alpha comes from the material alone.
        const float* ambient = Value(p, "LightAmbient");
        for (int c = 0; c < 3; ++c)
            out->diffuse[c] = std::min(1.0f, std::max(sum[c], ambient[c]) * diffuse[c]);
        out->diffuse[3] = diffuse[3];
    }
    std::fill(out->specular, out->specular + 4, 0.0f);
    for (auto& t : out->tex) t[0] = t[1] = 0.0f;

    float slideU = Value(p, "SlideTextureU")[0], slideV = Value(p, "SlideTextureV")[0];
    float u = in.tex[0][0] + slideU, v = in.tex[0][1] + slideV;
    out->tex[0][0] = u;
    out->tex[0][1] = v;
    const float* worldView = Value(p, "mWorldView");
    switch (program.texMode) {
        case FX_TEXTOON: {
            // Turns a cosine of -1 to 1 into a coordinate of 0 to 1, used for both axes. Only the
            // first light's parameter is read, and its sign is not turned as in the lighting
            // above.
            float t = Dot3(Value(p, "LightParameter"), normal) * 0.5f + 0.5f;
            out->tex[1][0] = out->tex[1][1] = t;
            break;
        }
        case FX_TEXREFLECT: {
            float eye[4], n[4];
            Transform(position, 1.0f, worldView, eye);
            Transform(normal, 0.0f, worldView, n);
            // The camera is the origin of view space, so the negated position points from the
            // vertex to the eye.
            for (int i = 0; i < 3; ++i) eye[i] = -eye[i];
            Normalize3(eye);
            float d = 2 * Dot3(n, eye);
            // Mirrors the eye vector about the normal and maps x and y from -1 to 1 onto 0 to 1. A
            // surface squarely facing the eye gets the texture's centre, 0.5 and 0.5.
            for (int i = 0; i < 2; ++i) out->tex[1][i] = (eye[i] - d * n[i]) * 0.5f + 0.5f;
            break;
        }
        case FX_TEXPROJECT: {
            const float* c = out->position;
            float n[4];
            Transform(in.normal, 0.0f, worldView, n);
            // Replaces the first coordinates with the vertex's place on the screen. After the
            // division by w, x from -1 to 1 becomes 0 to 1, and y is flipped because texture rows
            // run downwards. The slide is scaled by the normal in view space.
            out->tex[0][0] = c[0] / c[3] * 0.5f + 0.5f + n[0] * slideU;
            out->tex[0][1] = c[1] / c[3] * -0.5f + 0.5f + n[1] * slideV;
            break;
        }
        // FX_TEXPLAIN arrives here: the second set repeats the first, slide included.
        default:
            out->tex[1][0] = u;
            out->tex[1][1] = v;
            break;
    }
}

}  // namespace d3dx
