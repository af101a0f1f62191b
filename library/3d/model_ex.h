// The model module: the global model manager, which turns X files (from a file or from memory)
// into models with their frames, meshes, materials and animation sets, loads the textures their
// materials name, and tells every model of device loss and reset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/vesk_texture.h"

class CModel;

class CModelMgr : public CDeviceObjectMgr {
  public:
    explicit CModelMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}

    // A model from an X file held in memory (the data stays the caller's), with one reference
    // for the caller; null when the file cannot be read as an X file. major and minor: the
    // vertex-shader version the meshes' buffers are made for; format and colour key: those of
    // the textures the materials name.
    virtual CModel* CreateFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                     VESKFORMAT format, uint32_t colorKey);
    // The same from a file found through the library's search order; the model is named after
    // the file's resolved path.
    virtual CModel* CreateFromFile(const char* name, uint16_t major, uint16_t minor,
                                   VESKFORMAT format, uint32_t colorKey);
};

namespace VeskModelEx {

// Create the model manager with the device / give it up (every model it still lists is
// released).
bool Initialize();
void Finalize();
// Tell every model of device loss and of reset. The module's lock is never entered: models are
// only used from the main thread.
void OnLostDevice();
void OnResetDevice();

}  // namespace VeskModelEx
