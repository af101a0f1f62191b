// PNG pictures for golden tests: grey ones read, written (when QV_UPDATE_GOLDEN is set, the test
// writes what it got) and compared so that a font renderer's version may move a few edge pixels;
// colour ones for pictures our own rasteriser makes, which must match exactly.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace golden {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;  // one byte a pixel, rows top first
};

inline bool Read(const std::string& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    out->grey.resize(PNG_IMAGE_SIZE(image));
    out->width = int(image.width);
    out->height = int(image.height);
    return png_image_finish_read(&image, nullptr, out->grey.data(), 0, nullptr) != 0;
}

inline bool Write(const std::string& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.grey.data(), 0, nullptr) != 0;
}

// Three bytes a pixel (red, green, blue), rows top first.
struct ColourPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline bool Read(const std::string& path, ColourPicture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    out->width = int(image.width);
    out->height = int(image.height);
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

inline bool Write(const std::string& path, const ColourPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

inline bool UpdateRequested() {
    return std::getenv("QV_UPDATE_GOLDEN") != nullptr;
}

// Pixels more than 64 levels apart.
inline int CountDiffering(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int off = 0;
    for (size_t i = 0; i < a.grey.size(); ++i)
        off += std::abs(int(a.grey[i]) - int(b.grey[i])) > 64;
    return off;
}

}  // namespace golden
