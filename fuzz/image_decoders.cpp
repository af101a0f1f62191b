// Fuzz target: the image decoders (BMP, PNG, JPEG, TGA, DDS) over arbitrary bytes. The first
// byte picks the filter, the colour key, the surface format and whether a source rectangle is
// used; the rest is the file. Refusals are expected; a crash, a hang, a leak or a sanitizer
// report is a fault. Every picture the decoders accept is decoded, up to their own limit of
// 64 M pixels: the run's memory cap (tools/fuzz.sh), not this target, bounds what one costs, so
// a file that makes a decoder allocate more than its data can cover is found too.
#include <cstddef>
#include <cstdint>

#include "platform/d3d/d3d_resource.h"
#include "platform/d3dx/d3dx_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t selector = data[0];
    const uint8_t* file = data + 1;
    uint32_t fileSize = uint32_t(size - 1);

    d3dx::ImageInfo info;
    bool known = d3dx::GetImageInfoFromFileInMemory(file, fileSize, &info) == d3d::D3D_OK;

    static const uint32_t kFilters[] = {d3dx::FILTER_NONE, d3dx::FILTER_POINT, d3dx::FILTER_LINEAR,
                                        d3dx::FILTER_TRIANGLE};
    static const d3d::Format kFormats[] = {d3d::FMT_A8R8G8B8, d3d::FMT_X8R8G8B8, d3d::FMT_R5G6B5,
                                           d3d::FMT_A4R4G4B4};
    uint32_t filter = kFilters[selector & 3] | (selector & 4 ? d3dx::FILTER_DITHER : 0);
    uint32_t key = selector & 8 ? 0xFF000000u : 0;
    d3d::Format format = kFormats[selector >> 4 & 3];
    // Small surfaces: the picture is scaled into them unless its size happens to match.
    uint32_t w = known && info.Width <= 64 ? info.Width : 16;
    uint32_t h = known && info.Height <= 64 ? info.Height : 16;
    auto* surface = new d3d::Surface(w, h, format, d3d::POOL_SYSTEMMEM, 0, nullptr, nullptr);
    d3d::Rect src{0, 0, int32_t(info.Width / 2 + 1), int32_t(info.Height / 2 + 1)};
    bool useSrc = known && (selector & 0x40);
    d3dx::ImageInfo loaded;
    d3dx::LoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file, fileSize,
                                      useSrc ? &src : nullptr, filter, key, &loaded);
    surface->Release();
    return 0;
}
