// Vertex processing of the software device: vertex layouts (from a vertex format or a vertex
// declaration), the decoded input of one vertex, the emulated vertex shaders that turn it into
// clip space, and the clipping of primitives against the near and far planes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d/d3d_raster.h"
#include "platform/d3d/d3d_result.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/d3d_unknown.h"

namespace d3d {

// One element of a vertex declaration, laid out as Direct3D's.
struct VertexElement {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
// The element that ends a declaration.
inline constexpr VertexElement DECL_END = {0xFF, 0, 17, 0, 0, 0};

enum : uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,  // four bytes B, G, R, A read as (R, G, B, A) / 255
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UNUSED = 17,
};
enum : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_TESSFACTOR = 8,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
    DECLUSAGE_DEPTH = 12,
    DECLUSAGE_SAMPLE = 13,
};

class VertexDeclaration : public Unknown {
  public:
    explicit VertexDeclaration(std::vector<VertexElement> elements)
        : elements_(std::move(elements)) {}
    // The elements with the end marker; *count is their number, the marker included.
    HRESULT GetDeclaration(VertexElement* elements, uint32_t* count) const;
    const std::vector<VertexElement>& Elements() const { return elements_; }  // without the end

  protected:
    ~VertexDeclaration() override = default;

  private:
    std::vector<VertexElement> elements_;
};

// True when the elements (up to the end marker) form a declaration the device can read: one
// stream, known types, each usage at most once.
bool ValidDeclaration(const VertexElement* elements, std::vector<VertexElement>* out);

// One vertex as the vertex shader reads it: every register as four floats (a missing one is
// (0, 0, 0, 1), colours (1, 1, 1, 1)).
struct VertexInput {
    float position[4];
    float normal[4];
    float position1[4];
    float normal1[4];
    float blendWeights[4];
    float blendIndices[4];
    float color[2][4];
    float tex[MAX_TEXTURES][4];
    bool pretransformed;
};

// What vertex processing makes of one vertex.
struct VertexOutput {
    float position[4];  // clip space (screen space with rhw for pre-transformed vertices)
    float diffuse[4];   // r, g, b, a in 0 to 1
    float specular[4];
    float tex[MAX_TEXTURES][2];
    float fog;  // 1: no fog
};

// Where the fields of a vertex lie in its stream.
struct VertexLayout {
    struct Field {
        int32_t offset = -1;  // -1: not present
        uint8_t type = DECLTYPE_UNUSED;
    };
    Field position, normal, position1, normal1, blendWeights, blendIndices, color[2],
        tex[MAX_TEXTURES];
    bool pretransformed = false;
    uint32_t size = 0;  // bytes a vertex needs from its start

    // False for a vertex format the device cannot draw (no position).
    bool FromFvf(uint32_t fvf);
    void FromDeclaration(const std::vector<VertexElement>& elements);
    void Decode(const uint8_t* p, VertexInput* in) const;
};

// Bytes of one vertex of a vertex format.
uint32_t FvfSize(uint32_t fvf);

// An emulated vertex shader: the program is the subclass's code, its constants what it keeps.
class VertexShader : public Unknown {
  public:
    virtual void Process(const VertexInput& in, VertexOutput* out) const = 0;

  protected:
    ~VertexShader() override = default;
};
class PixelShader;  // none exist: pixels go through the texture stages

// The fixed-function vertex path: position through the matrix, colours and coordinates as the
// vertex gives them; the fog factor is the specular alpha when the vertex has a specular colour.
void FixedFunctionVertex(const VertexInput& in, const float* toClip, bool hasSpecular,
                         VertexOutput* out);

// Outcode of a clip-space position: bit 0 in front of the near plane (z < 0), bit 1 beyond the
// far plane (z > w), bit 2 at or behind the eye (w not above zero); both planes with a slack of
// 1e-5 w.
uint32_t ClipCode(const float* c);
// Clips a polygon of n vertices (clip space) against the three planes; returns the new count
// (at most n + 3), the vertices in out.
int ClipPolygon(const VertexOutput* in, int n, VertexOutput* out);
// A clip-space vertex placed in the viewport.
void ProjectVertex(const VertexOutput& v, const Viewport& viewport, ScreenVertex* out);
// A pre-transformed vertex as the rasteriser takes it.
void ScreenFromOutput(const VertexOutput& v, ScreenVertex* out);

}  // namespace d3d
