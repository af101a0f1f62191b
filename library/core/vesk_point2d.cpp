// 2D points and their module.
#include "library/core/vesk_point2d.h"

#include <cmath>
#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_locks.h"

using namespace d3d;

CPoint2D::~CPoint2D() {
    Vesk::LogRed("CPoint2D Destruct [%s]", GetName());
    Vesk::LogLineBreak();
}

bool CPoint2D::Create(uint32_t count) {
    return CreateUntextured(count, "CPoint2D::Create");
}

// Whole pixels first: the value plus a half, cut toward zero.
void CPoint2D::ConvertPoint(const VESKVERTEX2D& in, VESKVERTEX2D* out) {
    *out = in;
    out->x = std::trunc(out->x + 0.5f);
    out->y = std::trunc(out->y + 0.5f);
    ConvertVertex(out);
}

bool CPoint2D::Push(const VESKVERTEX2D* vertices, uint32_t n) {
    if (!vertices || !store_) return n == 0;
    for (uint32_t i = 0; i < n; ++i) {
        VESKVERTEX2D p;
        ConvertPoint(vertices[i], &p);
        if (scissorOn_ && !(p.x >= scissorLeft_ && p.x <= scissorRight_ && p.y >= scissorTop_ &&
                            p.y <= scissorBottom_))
            continue;
        requestCount_++;
        if (storedCount_ + 1 >= capacity_) return false;
        std::memcpy(store_ + storeOffset_, &p, vertexSize_);
        storeOffset_ += vertexSize_;
        storedCount_++;
    }
    return true;
}

void CPoint2D::Begin() {
    BeginUntextured();
}

void CPoint2D::End() {
    EndUntextured();
}

void CPoint2D::Render() {
    DrawBuffer(PT_POINTLIST, storedCount_);
}

CPoint2D* CPoint2DMgr::Create(uint32_t count) {
    return CreatePrimitive2D<CPoint2D>(this, "CPoint2D::Create", count);
}

namespace VeskPoint2D {
namespace {

constinit VeskFacade<CPoint2DMgr> g_facade(&VeskLock::Point2D);

}  // namespace

QV_FACADE_DEVICE(g_facade)

void SetZoom(bool on, float x, float y, float scale) {
    if (CPoint2DMgr* m = g_facade.Get()) m->SetZoom(on, x, y, scale);
}

void SetPerspective(bool on, float x, float y, float factor) {
    if (CPoint2DMgr* m = g_facade.Get()) m->SetPerspective(on, x, y, factor);
}

CPoint2DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskPoint2D
