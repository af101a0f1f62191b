// Sheets, their manager and the sheet module.
#include "library/core/vesk_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/core/log.h"
#include "library/core/manager_names.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_image_pack.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_math.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_texture.h"
#include "platform/d3dx/d3dx_load.h"

using namespace d3d;

CSheet::~CSheet() {
    FreeTiles();
}

void CSheet::FreeTiles() {
    if (tiles_) {
        for (int32_t row = 0; row < rows_; ++row) {
            if (!tiles_[row]) continue;
            for (int32_t column = 0; column < columns_; ++column)
                VeskTexture::Release(tiles_[row][column].texture);
            Vesk::MemFree(tiles_[row]);
        }
        Vesk::MemFree(tiles_);
    }
    tiles_ = nullptr;
    columns_ = rows_ = width_ = height_ = 0;
}

const SheetTile* CSheet::GetTile(int32_t row, int32_t column) const {
    if (!tiles_ || row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    return &tiles_[row][column];
}

bool CSheet::CreateFromImage(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey) {
    FreeTiles();
    d3dx::ImageInfo info;
    HRESULT hr = d3dx::GetImageInfoFromFileInMemory(data, size, &info);
    if (Failed(hr)) {
        Vesk::LogRed("ファイルの読み込みに失敗しました [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log("[ %u x %u ] : {", info.Width, info.Height);
    Vesk::LogLineBreak();
    int32_t columns = int32_t((info.Width + kTileSize - 1) / kTileSize);
    int32_t rows = int32_t((info.Height + kTileSize - 1) / kTileSize);
    tiles_ = static_cast<SheetTile**>(Vesk::MemAlloc(sizeof(SheetTile*) * size_t(rows)));
    if (!tiles_) return false;
    rows_ = rows;
    columns_ = columns;
    width_ = int32_t(info.Width);
    height_ = int32_t(info.Height);
    for (int32_t row = 0; row < rows; ++row) {
        tiles_[row] = static_cast<SheetTile*>(Vesk::MemAlloc(sizeof(SheetTile) * size_t(columns)));
        if (!tiles_[row]) return false;
    }
    int number = 0;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column, ++number) {
            SheetTile& tile = tiles_[row][column];
            Vesk::Log("　");
            tile.texture = VeskTexture::Create(kTileSize, kTileSize, code);
            if (!tile.texture) return false;
            tile.left = column * kTileSize;
            tile.top = row * kTileSize;
            tile.width = std::min(width_ - tile.left, kTileSize);
            tile.height = std::min(height_ - tile.top, kTileSize);
            Surface* surface = nullptr;
            if (!tile.texture->GetWorkSurface(&surface)) return false;
            Rect dst{0, 0, tile.width, tile.height};
            Rect src{tile.left, tile.top, tile.left + tile.width, tile.top + tile.height};
            hr = d3dx::LoadSurfaceFromFileInMemory(surface, nullptr, &dst, data, size, &src,
                                                   d3dx::FILTER_TRIANGLE, colorKey, nullptr);
            surface->Release();
            if (Failed(hr)) return false;
            tile.texture->UpdateTexture();
            Vesk::Log("　SheetNo.%02d : (%4d, %4d) - (%4d, %4d)", number, tile.left, tile.top,
                      tile.width, tile.height);
            Vesk::LogLineBreak();
        }
    }
    return true;
}

namespace {

// The closing lines of a creation from image data.
bool Unpacked(bool ok) {
    if (ok)
        Vesk::LogGreen("Success!");
    else
        Vesk::LogRed("データの展開に失敗しました");
    Vesk::LogLineBreak();
    return ok;
}

}  // namespace

bool CSheet::CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    Vesk::LogBlue("CSheet::CreateFromFile");
    Vesk::Log(" : [ %s ] : ", fileName ? fileName : "");
    void* data = nullptr;
    uint32_t size = 0;
    if (!VeskFile::Load(fileName, &data, &size)) {
        Vesk::LogRed("ファイルの読み込みに失敗しました");
        Vesk::LogLineBreak();
        return false;
    }
    bool ok = CreateFromImage(data, size, code, colorKey);
    Vesk::MemFree(data);
    return Unpacked(ok);
}

bool CSheet::CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey) {
    Vesk::LogBlue("CSheet::CreateFromMemory");
    return Unpacked(CreateFromImage(data, size, code, colorKey));
}

bool CSheet::CreateFromPKF(const char* packPath, const char* entryName, VESKFORMAT code) {
    Vesk::LogBlue("CSheet::CreateFromPKF");
    Vesk::Log(": [ %s / %s ] : ", packPath ? packPath : "", entryName ? entryName : "");
    CPkfLoader loader;
    const char* message = packPath && entryName ? loader.Load(packPath, entryName) : "";
    if (message) {
        Vesk::LogRed("ファイルの読み込みに失敗しました [ %s ]", message);
        Vesk::LogLineBreak();
        return false;
    }
    bool ok = CreateFromImage(loader.GetImageData(), loader.GetImageSize(), code, 0);
    loader.FreeImage();
    return Unpacked(ok);
}

void CSheet::SetPosition(float x, float y, uint32_t argb) {
    for (int32_t row = 0; row < rows_; ++row) {
        for (int32_t column = 0; column < columns_; ++column) {
            SheetTile& t = tiles_[row][column];
            float l = float(t.left) + x, tp = float(t.top) + y;
            float r = l + float(t.width), b = tp + float(t.height);
            const float xs[4] = {l, r, r, l};
            const float ys[4] = {tp, tp, b, b};
            for (int i = 0; i < 4; ++i) t.corners[i] = {xs[i], ys[i], 0.0f, 1.0f, argb, {}};
        }
    }
}

bool CSheet::Render() {
    float o = VeskTexture::GetTexelOffset();
    bool ok = true;
    for (int32_t row = 0; row < rows_; ++row) {
        for (int32_t column = 0; column < columns_; ++column) {
            const SheetTile& t = tiles_[row][column];
            float w = float(t.width), h = float(t.height);
            const float us[4] = {o, w - o, w - o, o};
            const float vs[4] = {o, o, h - o, h - o};
            VESKVERTEX2D fan[4];
            for (int i = 0; i < 4; ++i) {
                fan[i] = t.corners[i];
                fan[i].z = 0.0f;
                fan[i].rhw = 1.0f;
                fan[i].uv[0][0] = us[i];
                fan[i].uv[0][1] = vs[i];
            }
            ok = VeskSimple::DrawPrimitive(fan, 4, &t.texture, 1) && ok;
        }
    }
    return ok;
}

bool CSheet::Draw(float x, float y, uint32_t argb) {
    SetPosition(x, y, argb);
    return Render();
}

bool CSheet::DrawScale(float x, float y, float scale, uint32_t argb, float offsetX, float offsetY) {
    return DrawRotateScale(x, y, 0, scale, argb, offsetX + float(width_ / 2),
                           offsetY + float(height_ / 2));
}

bool CSheet::DrawRotate(float x, float y, uint32_t angle, uint32_t argb, float offsetX,
                        float offsetY) {
    return DrawRotateScale(x, y, angle, 1.0f, argb, offsetX, offsetY);
}

// Each corner is turned about the point (x + offset x, y + offset y) and its distance from
// that point scaled.
bool CSheet::DrawRotateScale(float x, float y, uint32_t angle, float scale, uint32_t argb,
                             float offsetX, float offsetY) {
    SetPosition(x, y, argb);
    float cx = x + offsetX, cy = y + offsetY;
    for (int32_t row = 0; row < rows_; ++row) {
        for (int32_t column = 0; column < columns_; ++column) {
            for (VESKVERTEX2D& v : tiles_[row][column].corners) {
                VESKPOINT p{v.x - cx, v.y - cy};
                if (angle & 0xFFFF) VeskMath::RotatePoint(&p, angle);
                v.x = p.x * scale + cx;
                v.y = p.y * scale + cy;
            }
        }
    }
    return Render();
}

// ---- CSheetMgr ---------------------------------------------------------------------------------

using VeskNames::Named;

CSheet* CSheetMgr::FindByName(const char* name) {
    return static_cast<CSheet*>(VeskNames::Find(*this, name));
}

CSheet* CSheetMgr::CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    char path[VeskFile::kPathSize];
    if (!VeskFile::GetFilePath(path, fileName)) return nullptr;
    return VeskNames::Shared<CSheet>(*this, path, [&] {
        auto* sheet = new CSheet(this);
        return Named(sheet, sheet->CreateFromFile(fileName, code, colorKey), path);
    });
}

CSheet* CSheetMgr::CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code) {
    char path[VeskFile::kPathSize], name[CBaseObject::kNameSize];
    if (!VeskNames::PackEntry(packName, entryName, path, name)) return nullptr;
    return VeskNames::Shared<CSheet>(*this, name, [&] {
        auto* sheet = new CSheet(this);
        return Named(sheet, sheet->CreateFromPKF(path, entryName, code), name);
    });
}

CSheet* CSheetMgr::CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                    uint32_t colorKey) {
    auto* sheet = new CSheet(this);
    return Named(sheet, sheet->CreateFromMemory(data, size, code, colorKey), nullptr);
}

// ---- VeskSheet ---------------------------------------------------------------------------------

namespace VeskSheet {
namespace {

// The sheet module's lock is never entered: sheets are made and drawn on the main thread only.
constinit VeskFacade<CSheetMgr> g_facade(nullptr);

}  // namespace

QV_FACADE_LIFETIME(g_facade)

CSheetMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskSheet
