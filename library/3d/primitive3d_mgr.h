// The managers of the 3D point, line, triangle and sprite batches.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"

class CLine3D;
class CPoint3D;
class CPrimitive3D;
class CSprite3D;

class CPrimitive3DBaseMgr : public CDeviceObjectMgr {
  public:
    explicit CPrimitive3DBaseMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}
};

class CPoint3DMgr : public CPrimitive3DBaseMgr {
  public:
    explicit CPoint3DMgr(d3d::Device* device) : CPrimitive3DBaseMgr(device) {}
    // A new point batch of the given vertex capacity, or null.
    virtual CPoint3D* Create(uint32_t capacity);
};

class CLine3DMgr : public CPrimitive3DBaseMgr {
  public:
    explicit CLine3DMgr(d3d::Device* device) : CPrimitive3DBaseMgr(device) {}
    virtual CLine3D* Create(uint32_t capacity);
};

class CPrimitive3DMgr : public CPrimitive3DBaseMgr {
  public:
    explicit CPrimitive3DMgr(d3d::Device* device) : CPrimitive3DBaseMgr(device) {}
    virtual CPrimitive3D* Create(uint32_t capacity, uint32_t textureSets);
};

class CSprite3DMgr : public CPrimitive3DBaseMgr {
  public:
    explicit CSprite3DMgr(d3d::Device* device) : CPrimitive3DBaseMgr(device) {}
    // A new 3D sprite of the given vertex capacity and texture-coordinate sets, or null.
    virtual CSprite3D* Create(uint32_t capacity, uint32_t textureSets);
};
