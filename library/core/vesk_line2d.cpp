// 2D lines and their module.
#include "library/core/vesk_line2d.h"

#include <cmath>
#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

using namespace d3d;

CLine2D::~CLine2D() {
    Vesk::LogRed("CLine2D Destruct");
    Vesk::LogLineBreak();
}

bool CLine2D::Create(uint32_t count) {
    return CreateUntextured(count, "CLine2D::Create");
}

void CLine2D::ConvertLine(const VESKVERTEX2D* in, VESKVERTEX2D* out) {
    for (int i = 0; i < 2; ++i) {
        out[i] = in[i];
        out[i].x = std::trunc(out[i].x + 0.5f);
        out[i].y = std::trunc(out[i].y + 0.5f);
        ConvertVertex(&out[i]);
    }
}

bool CLine2D::Push(const VESKVERTEX2D* vertices, uint32_t n) {
    if (!vertices || !store_) return n == 0;
    for (uint32_t i = 0; i < n; ++i) {
        VESKVERTEX2D line[2];
        ConvertLine(vertices + 2 * i, line);
        uint32_t k = ClipLine(line);
        requestCount_ += k;
        if (storedCount_ + k >= capacity_) return false;
        for (uint32_t j = 0; j < k; ++j) {
            std::memcpy(store_ + storeOffset_, &line[j], vertexSize_);
            storeOffset_ += vertexSize_;
        }
        storedCount_ += k;
    }
    return true;
}

uint32_t CLine2D::ClipLine(VESKVERTEX2D* line) {
    if (!scissorOn_) return 2;
    const VESKVERTEX2D &a = line[0], &b = line[1];
    if ((a.x < scissorLeft_ && b.x < scissorLeft_) ||
        (a.x > scissorRight_ && b.x > scissorRight_) || (a.y < scissorTop_ && b.y < scissorTop_) ||
        (a.y > scissorBottom_ && b.y > scissorBottom_))
        return 0;
    ClipLeft(line);
    ClipRight(line);
    ClipTop(line);
    ClipBottom(line);
    return 2;
}

namespace {

// One edge: an endpoint is outside when it lies strictly beyond the edge; each outside endpoint
// is replaced by the line's crossing of the edge (both, when both are outside).
void ClipEdge(VESKVERTEX2D* line, float edge, bool onX, bool keepAbove) {
    auto coord = [onX](const VESKVERTEX2D& v) { return onX ? v.x : v.y; };
    auto outside = [&](const VESKVERTEX2D& v) {
        return keepAbove ? coord(v) < edge : coord(v) > edge;
    };
    bool startOut = outside(line[0]), endOut = outside(line[1]);
    if (!startOut && !endOut) return;
    float t = (edge - coord(line[0])) / (coord(line[1]) - coord(line[0]));
    VESKVERTEX2D cross;
    CPrimitive2DBase::InterpolateVertex(line[0], line[1], &cross, t);
    if (startOut) line[0] = cross;
    if (endOut) line[1] = cross;
}

}  // namespace

void CLine2D::ClipLeft(VESKVERTEX2D* line) {
    ClipEdge(line, scissorLeft_, true, true);
}
void CLine2D::ClipTop(VESKVERTEX2D* line) {
    ClipEdge(line, scissorTop_, false, true);
}
void CLine2D::ClipRight(VESKVERTEX2D* line) {
    ClipEdge(line, scissorRight_, true, false);
}
void CLine2D::ClipBottom(VESKVERTEX2D* line) {
    ClipEdge(line, scissorBottom_, false, false);
}

void CLine2D::Begin() {
    BeginUntextured();
}

void CLine2D::End() {
    EndUntextured();
}

void CLine2D::Render() {
    DrawBuffer(PT_LINELIST, storedCount_ / 2);
}

CLine2D* CLine2DMgr::Create(uint32_t count) {
    return CreatePrimitive2D<CLine2D>(this, "CLine2D::Create", count);
}

namespace VeskLine2D {
namespace {

constinit VeskFacade<CLine2DMgr> g_facade(&VeskLock::Line2D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

void SetZoom(bool on, float x, float y, float scale) {
    if (CLine2DMgr* m = g_facade.Get()) m->SetZoom(on, x, y, scale);
}

void SetPerspective(bool on, float x, float y, float factor) {
    if (CLine2DMgr* m = g_facade.Get()) m->SetPerspective(on, x, y, factor);
}

CLine2DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskLine2D
