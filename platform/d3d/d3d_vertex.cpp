// Vertex layouts, decoding, the fixed-function vertex path and clipping.
#include "platform/d3d/d3d_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d {

namespace {

constexpr uint32_t kTypeBytes[6] = {4, 8, 12, 16, 4, 4};

inline void ReadField(const uint8_t* p, const VertexLayout::Field& f, float* out) {
    if (f.offset < 0) return;
    p += f.offset;
    switch (f.type) {
        case DECLTYPE_D3DCOLOR: {
            uint32_t c;
            std::memcpy(&c, p, 4);
            out[0] = float(c >> 16 & 255) / 255.0f;
            out[1] = float(c >> 8 & 255) / 255.0f;
            out[2] = float(c & 255) / 255.0f;
            out[3] = float(c >> 24) / 255.0f;
            break;
        }
        case DECLTYPE_UBYTE4:
            for (int i = 0; i < 4; ++i) out[i] = float(p[i]);
            break;
        default:
            // One to four floats, each copied on its own (a call for a copy of a few bytes
            // costs more than the copy).
            for (int i = 0; i <= int(f.type); ++i) std::memcpy(out + i, p + 4 * i, 4);
            break;
    }
}

void Set4(float* v, float x, float y, float z, float w) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// The planes of the clip volume as dot(plane, position) >= 0: near, far, in front of the eye.
// The near and far planes give way by a little of w, so that geometry lying on them (a picture
// at z = 0 under an identity projection) is not lost to the rounding of its transform.
constexpr float kSlack = 1e-5f;
constexpr float kPlanes[3][4] = {{0, 0, 1, kSlack}, {0, 0, -1, 1 + kSlack}, {0, 0, 0, 1}};
constexpr float kEyeEpsilon = 1e-6f;

float PlaneDistance(int k, const float* c) {
    float d =
        kPlanes[k][0] * c[0] + kPlanes[k][1] * c[1] + kPlanes[k][2] * c[2] + kPlanes[k][3] * c[3];
    return k == 2 ? d - kEyeEpsilon : d;
}

VertexOutput Lerp(const VertexOutput& a, const VertexOutput& b, float f) {
    VertexOutput r;
    const float* pa = &a.position[0];
    const float* pb = &b.position[0];
    float* pr = &r.position[0];
    constexpr size_t n = sizeof(VertexOutput) / sizeof(float);
    static_assert(sizeof(VertexOutput) == n * sizeof(float));
    for (size_t i = 0; i < n; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * f;
    return r;
}

uint32_t PackColour(const float* c) {
    // std::lround of the channel in 0 to 255 without the library call: the part the conversion
    // cuts off is exact, so comparing it with one half rounds halves up as lround does; a
    // channel that is not a number gives 0, as lround's out-of-range result cast down does.
    auto ch = [](float v) {
        const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
        if (!(x >= 0.0f)) return 0u;
        uint32_t i = uint32_t(x);
        if (x - float(i) >= 0.5f) ++i;
        return i;
    };
    return ch(c[3]) << 24 | ch(c[0]) << 16 | ch(c[1]) << 8 | ch(c[2]);
}

void CopyAttributes(const VertexOutput& v, ScreenVertex* out) {
    out->diffuse = PackColour(v.diffuse);
    out->specular = PackColour(v.specular);
    std::memcpy(out->tex, v.tex, sizeof out->tex);
    out->fog = v.fog;
}

}  // namespace

HRESULT VertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) const {
    if (!count) return D3DERR_INVALIDCALL;
    *count = uint32_t(elements_.size() + 1);
    if (elements) {
        std::copy(elements_.begin(), elements_.end(), elements);
        elements[elements_.size()] = DECL_END;
    }
    return D3D_OK;
}

bool ValidDeclaration(const VertexElement* elements, std::vector<VertexElement>* out) {
    if (!elements) return false;
    out->clear();
    for (const VertexElement* e = elements; e->Stream != 0xFF; ++e) {
        if (out->size() >= 64 || e->Stream != 0 || e->Type > DECLTYPE_UBYTE4 || e->Method != 0 ||
            e->Usage > DECLUSAGE_SAMPLE || e->UsageIndex >= 16)
            return false;
        for (const VertexElement& o : *out)
            if (o.Usage == e->Usage && o.UsageIndex == e->UsageIndex) return false;
        out->push_back(*e);
    }
    return true;
}

uint32_t FvfSize(uint32_t fvf) {
    uint32_t n = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW ? 16 : 12;
    if (fvf & FVF_NORMAL) n += 12;
    if (fvf & FVF_PSIZE) n += 4;
    if (fvf & FVF_DIFFUSE) n += 4;
    if (fvf & FVF_SPECULAR) n += 4;
    static const uint32_t kFloats[4] = {2, 3, 4, 1};
    uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets && i < 8; ++i) n += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    return n;
}

bool VertexLayout::FromFvf(uint32_t fvf) {
    *this = VertexLayout{};
    uint32_t position = fvf & FVF_POSITION_MASK;
    if (position != FVF_XYZ && position != FVF_XYZRHW) return false;
    pretransformed = position == FVF_XYZRHW;
    this->position = {0, pretransformed ? DECLTYPE_FLOAT4 : DECLTYPE_FLOAT3};
    int32_t at = pretransformed ? 16 : 12;
    if (fvf & FVF_NORMAL) {
        normal = {at, DECLTYPE_FLOAT3};
        at += 12;
    }
    if (fvf & FVF_PSIZE) at += 4;
    if (fvf & FVF_DIFFUSE) {
        color[0] = {at, DECLTYPE_D3DCOLOR};
        at += 4;
    }
    if (fvf & FVF_SPECULAR) {
        color[1] = {at, DECLTYPE_D3DCOLOR};
        at += 4;
    }
    static const uint8_t kTypes[4] = {DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4,
                                      DECLTYPE_FLOAT1};
    uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        uint8_t type = kTypes[(fvf >> (16 + 2 * i)) & 3];
        if (i < MAX_TEXTURES) tex[i] = {at, type};
        at += int32_t(kTypeBytes[type]);
    }
    size = FvfSize(fvf);
    return true;
}

void VertexLayout::FromDeclaration(const std::vector<VertexElement>& elements) {
    *this = VertexLayout{};
    for (const VertexElement& e : elements) {
        Field f{int32_t(e.Offset), e.Type};
        size = std::max(size, uint32_t(e.Offset) + kTypeBytes[e.Type]);
        uint32_t i = e.UsageIndex;
        switch (e.Usage) {
            case DECLUSAGE_POSITION:
                if (i == 0) position = f;
                if (i == 1) position1 = f;
                break;
            case DECLUSAGE_POSITIONT:
                if (i == 0) {
                    position = f;
                    pretransformed = true;
                }
                break;
            case DECLUSAGE_NORMAL:
                if (i == 0) normal = f;
                if (i == 1) normal1 = f;
                break;
            case DECLUSAGE_BLENDWEIGHT:
                if (i == 0) blendWeights = f;
                break;
            case DECLUSAGE_BLENDINDICES:
                if (i == 0) blendIndices = f;
                break;
            case DECLUSAGE_COLOR:
                if (i < 2) color[i] = f;
                break;
            case DECLUSAGE_TEXCOORD:
                if (i < MAX_TEXTURES) tex[i] = f;
                break;
            default:  // tangents, binormals and the rest: no path reads them
                break;
        }
    }
}

namespace {

// What a vertex reads where its format has no field: (0, 0, 0, 1), blend weights 0 and colours
// white (the specular colour is black when the format has none).
VertexInput DefaultInput() {
    VertexInput in{};
    for (float* v :
         {in.position, in.normal, in.position1, in.normal1, in.blendWeights, in.blendIndices})
        Set4(v, 0, 0, 0, 1);
    Set4(in.blendWeights, 0, 0, 0, 0);
    for (auto& c : in.color) Set4(c, 1, 1, 1, 1);
    for (auto& t : in.tex) Set4(t, 0, 0, 0, 1);
    return in;
}

}  // namespace

void VertexLayout::Decode(const uint8_t* p, VertexInput* in) const {
    static const VertexInput kDefault = DefaultInput();
    *in = kDefault;
    ReadField(p, position, in->position);
    ReadField(p, normal, in->normal);
    ReadField(p, position1, in->position1);
    ReadField(p, normal1, in->normal1);
    ReadField(p, blendWeights, in->blendWeights);
    ReadField(p, blendIndices, in->blendIndices);
    ReadField(p, color[0], in->color[0]);
    if (color[1].offset >= 0) {
        ReadField(p, color[1], in->color[1]);
    } else {
        Set4(in->color[1], 0, 0, 0, 0);
    }
    for (uint32_t i = 0; i < MAX_TEXTURES; ++i) ReadField(p, tex[i], in->tex[i]);
    in->pretransformed = pretransformed;
}

void FixedFunctionVertex(const VertexInput& in, const float* m, bool hasSpecular,
                         VertexOutput* out) {
    const float* f = in.position;
    if (in.pretransformed) {
        std::memcpy(out->position, f, 16);
    } else {
        for (int k = 0; k < 4; ++k)
            out->position[k] = f[0] * m[k] + f[1] * m[4 + k] + f[2] * m[8 + k] + m[12 + k];
    }
    std::memcpy(out->diffuse, in.color[0], 16);
    std::memcpy(out->specular, in.color[1], 16);
    for (uint32_t i = 0; i < MAX_TEXTURES; ++i) {
        out->tex[i][0] = in.tex[i][0];
        out->tex[i][1] = in.tex[i][1];
    }
    out->fog = hasSpecular ? in.color[1][3] : 1.0f;
}

uint32_t ClipCode(const float* c) {
    uint32_t code = 0;
    for (int k = 0; k < 3; ++k)
        if (PlaneDistance(k, c) < 0) code |= 1u << k;
    return code;
}

// Sutherland-Hodgman, one plane after the other. A cut is always measured from the inside end
// of an edge, so two triangles sharing an edge cut it at the same point.
int ClipPolygon(const VertexOutput* in, int n, VertexOutput* out) {
    VertexOutput buffer[2][12];
    std::copy(in, in + n, buffer[0]);
    int from = 0;
    for (int k = 0; k < 3 && n > 0; ++k) {
        const VertexOutput* src = buffer[from];
        VertexOutput* dst = buffer[1 - from];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const VertexOutput& p = src[i];
            const VertexOutput& q = src[(i + 1) % n];
            float dp = PlaneDistance(k, p.position), dq = PlaneDistance(k, q.position);
            if (dp >= 0) dst[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const VertexOutput& a = dp >= 0 ? p : q;
                const VertexOutput& b = dp >= 0 ? q : p;
                float da = dp >= 0 ? dp : dq, db = dp >= 0 ? dq : dp;
                dst[m++] = Lerp(a, b, da / (da - db));
            }
        }
        n = m;
        from = 1 - from;
    }
    std::copy(buffer[from], buffer[from] + n, out);
    return n;
}

void ProjectVertex(const VertexOutput& v, const Viewport& vp, ScreenVertex* out) {
    const float* c = v.position;
    float rhw = 1.0f / c[3];
    float halfW = float(vp.Width) * 0.5f, halfH = float(vp.Height) * 0.5f;
    out->x = float(vp.X) + (c[0] * rhw + 1.0f) * halfW;
    out->y = float(vp.Y) + (1.0f - c[1] * rhw) * halfH;
    out->z = vp.MinZ + c[2] * rhw * (vp.MaxZ - vp.MinZ);
    out->rhw = rhw;
    CopyAttributes(v, out);
}

void ScreenFromOutput(const VertexOutput& v, ScreenVertex* out) {
    out->x = v.position[0];
    out->y = v.position[1];
    out->z = v.position[2];
    out->rhw = v.position[3];
    CopyAttributes(v, out);
}

}  // namespace d3d
