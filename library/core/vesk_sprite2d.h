// 2D sprites: a triangle batch that owns up to four stage textures, with builders that turn
// rectangles, rings, tubes, triangles and ribbons into textured triangles; their manager and
// the module over it.
#pragma once
#include "library/core/vesk_primitive2d.h"
#include "library/core/vesk_texture.h"

class CMatrix;

class CSprite2D : public CPrimitive2D {
  public:
    explicit CSprite2D(CBaseMgr* manager) : CPrimitive2D(manager) {}
    // Releases the four stage textures.
    ~CSprite2D() override;

    // Binds the stage textures (an empty slot unbinds), then draws the batch.
    void Render() override;

    // Keeps the texture (with one more reference, none allowed) in stage 0 to 3; a higher stage
    // is ignored. A texture that was in the stage is not released.
    virtual void AttachTexture(uint32_t stage, CTexture* texture);

    // Rectangle and triangle builders answer their one Push: false when the batch was full.
    // uvRects: one source rectangle per stage, in pixels of that stage's texture; z in 0 to
    // 65535; angles 16-bit.
    virtual bool DrawSquare(const VESKRECT& rect, float z, const VESKRECT* uvRects, uint32_t colour,
                            uint32_t stages);
    // Turned about the rectangle's centre plus (pivotX, pivotY).
    virtual bool DrawSquareRotate(const VESKRECT& rect, float z, const VESKRECT* uvRects,
                                  uint32_t colour, uint32_t angle, uint32_t stages, float pivotX,
                                  float pivotY);
    // Turned in space about the rectangle's centre; each corner's depth is added to z.
    virtual bool DrawSquareRotateXYZ(const VESKRECT& rect, float z, const VESKRECT* uvRects,
                                     uint32_t colour, uint32_t angleX, uint32_t angleY,
                                     uint32_t angleZ, uint32_t stages);
    // A rectangle of stage 0's source size centred on the origin, its corners transformed by
    // the matrix.
    virtual bool DrawSquareMatrix(const CMatrix& matrix, const VESKRECT* uvRects, uint32_t colour,
                                  uint32_t stages);
    // Rings and tubes push once per segment; angle 0 is straight up, angles grow clockwise.
    virtual void DrawRing(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                          float radius2, uint32_t colour1, uint32_t colour2, int32_t segments,
                          float vScale, uint32_t stages);
    virtual void DrawRingRotate(float x, float y, float z, const VESKRECT* uvRects, float radius1,
                                float radius2, uint32_t colour1, uint32_t colour2, int32_t segments,
                                uint32_t startAngle, float vScale, uint32_t stages);
    virtual void DrawRingRotateXYZ(float x, float y, float z, const VESKRECT* uvRects,
                                   float radius1, float radius2, uint32_t colour1, uint32_t colour2,
                                   int32_t segments, uint32_t angleX, uint32_t angleY,
                                   uint32_t angleZ, float vScale, uint32_t stages);
    virtual void DrawCylinder(float x, float y, float z, const VESKRECT* uvRects, float radius,
                              float depth, uint32_t colour, int32_t segments, float vScale,
                              uint32_t stages);
    virtual void DrawCylinderRotate(float x, float y, float z, const VESKRECT* uvRects,
                                    float radius, float depth, uint32_t colour, int32_t segments,
                                    uint32_t startAngle, float vScale, uint32_t stages);
    virtual void DrawCylinderRotateXYZ(float x, float y, float z, const VESKRECT* uvRects,
                                       float radius, float depth, uint32_t colour, int32_t segments,
                                       uint32_t angleX, uint32_t angleY, uint32_t angleZ,
                                       float vScale, uint32_t stages);
    // One triangle turned about its centroid; the last argument is not read.
    virtual bool DrawTriangleRotate(const VESKVERTEX2D& v1, const VESKVERTEX2D& v2,
                                    const VESKVERTEX2D& v3, uint32_t angle, uint32_t unused);
    virtual bool DrawTriangleRotateXYZ(const VESKVERTEX2D& v1, const VESKVERTEX2D& v2,
                                       const VESKVERTEX2D& v3, uint32_t angleX, uint32_t angleY,
                                       uint32_t angleZ, uint32_t unused);
    // count - 1 quads along the points (arrays of count entries), stage 0 only.
    virtual void DrawRibbon(const float* x, const float* y, const float* z, const float* halfWidth,
                            const uint32_t* angle, const uint32_t* colour, uint32_t count,
                            const VESKRECT& uvRect);

    CTexture* GetTexture(uint32_t stage) const { return stage < 4 ? textures_[stage] : nullptr; }

  private:
    // uL, vT, uR, vB of each stage (0.0 for stages without a texture or beyond the count).
    struct StageUV {
        float l, t, r, b;
    };
    void BuildUV(const VESKRECT* uvRects, uint32_t stages, float vScale, StageUV* out) const;
    // Pushes the rectangle's corners (top-left, top-right, bottom-right, bottom-left).
    bool PushSquare(const float* xs, const float* ys, const float* zs, uint32_t colour,
                    const StageUV* uv);
    void PushRing(float x, float y, float z, const VESKRECT* uvRects, float radius1, float radius2,
                  uint32_t colour1, uint32_t colour2, int32_t segments, uint32_t start,
                  const CMatrix* rotation, float vScale, uint32_t stages);
    void PushCylinder(float x, float y, float z, const VESKRECT* uvRects, float radius, float depth,
                      uint32_t colour, int32_t segments, uint32_t start, const CMatrix* rotation,
                      float vScale, uint32_t stages);
    bool PushTriangle(const VESKVERTEX2D* in, const CMatrix& rotation);

    CTexture* textures_[4] = {};
};

class CSprite2DMgr : public CPrimitive2DBaseMgr {
  public:
    explicit CSprite2DMgr(d3d::Device* device) : CPrimitive2DBaseMgr(device) {}
    virtual CSprite2D* Create(uint32_t count, int32_t vertexType, bool sort);
};

namespace VeskSprite2D {

bool Initialize();
void Finalize();
void OnLostDevice();
void OnResetDevice();
void SetZoom(bool on, float x, float y, float scale);
void SetPerspective(bool on, float x, float y, float factor);
// A new sprite batch with one reference, or null; under the module lock.
CSprite2D* Create(uint32_t count, int32_t vertexType, bool sort);
CSprite2DMgr* GetManager();

}  // namespace VeskSprite2D
