// The sheet module: pictures of any size held as a grid of 256 x 256 textures and drawn as
// textured quads (moved, scaled, turned), their manager and the module that holds it.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/device_object.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_vertex2d.h"

class CSheetMgr;
class CTexture;

// One 256 x 256 piece of the picture: where it lies (picture pixels), its texture (one
// reference) and its four corners (top-left, top-right, bottom-right, bottom-left).
struct SheetTile {
    int32_t left, top, width, height;
    CTexture* texture;
    VESKVERTEX2D corners[4];
};

class CSheet : public CDeviceObject {
  public:
    static constexpr int32_t kTileSize = 256;

    explicit CSheet(CBaseMgr* manager) : CDeviceObject(manager) {}
    // Releases every tile's texture and frees the rows.
    ~CSheet() override;

    // Its textures are managed: nothing to do at loss or reset.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // Every tile's corners at its place in the picture moved by (x, y), in the colour.
    virtual void SetPosition(float x, float y, uint32_t argb);
    // Draws every tile, row by row, at its corners; true when every draw succeeded.
    virtual bool Render();
    // Cuts the picture (image-file bytes) into tiles.
    virtual bool CreateFromImage(const void* data, uint32_t size, VESKFORMAT code,
                                 uint32_t colorKey);
    virtual bool CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
    virtual bool CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                  uint32_t colorKey);
    // From one entry of an image pack (no colour key).
    virtual bool CreateFromPKF(const char* packPath, const char* entryName, VESKFORMAT code);
    virtual int32_t GetWidth() { return width_; }
    virtual int32_t GetHeight() { return height_; }
    virtual bool Draw(float x, float y, uint32_t argb);
    // Scaled about the picture's centre moved by the offset.
    virtual bool DrawScale(float x, float y, float scale, uint32_t argb, float offsetX,
                           float offsetY);
    // Turned by the 16-bit angle about (x + offset x, y + offset y).
    virtual bool DrawRotate(float x, float y, uint32_t angle, uint32_t argb, float offsetX,
                            float offsetY);
    virtual bool DrawRotateScale(float x, float y, uint32_t angle, float scale, uint32_t argb,
                                 float offsetX, float offsetY);

    int32_t GetColumnCount() const { return columns_; }
    int32_t GetRowCount() const { return rows_; }
    // The tile of a row and column, null outside the grid.
    const SheetTile* GetTile(int32_t row, int32_t column) const;

  private:
    void FreeTiles();

    SheetTile** tiles_ = nullptr;  // rows of tiles
    int32_t columns_ = 0, rows_ = 0;
    int32_t width_ = 0, height_ = 0;
};

class CSheetMgr : public CBaseMgr {
  public:
    explicit CSheetMgr(d3d::Device* device) : CBaseMgr(device) {}

    // The first listed sheet of that name, ASCII case ignored; null when none.
    CSheet* FindByName(const char* name);
    // Shared by resolved path: a sheet of that name already listed comes back with one more
    // reference. Null without a log line when no file of that name exists.
    CSheet* CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
    // Shared the same way by the name "resolved pack path[entry name]".
    CSheet* CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code);
    // Never shared.
    CSheet* CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey);
};

namespace VeskSheet {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// The manager, without a reference; null before Initialize and after Finalize.
CSheetMgr* GetManager();

}  // namespace VeskSheet
