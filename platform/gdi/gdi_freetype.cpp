// The FreeType glyph source: a shared FT_Face per font file with an FT_Size per font, CP932
// codes turned into Unicode with iconv (through a table filled as codes are first met), the
// outline slanted for italic and widened for bold, and the bitmap copied into GDI's forms.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/gdi_internal.h"
#include "platform/text/text_cp932.h"

namespace gdi {
namespace {

// FreeType's library object and its faces are used under one lock.
std::mutex g_mutex;
FT_Library g_library = nullptr;

struct SharedFace {
    FT_Face face = nullptr;
    int references = 0;
};
std::map<std::string, SharedFace>& Faces() {
    static auto* faces = new std::map<std::string, SharedFace>;
    return *faces;
}

// Held lock: the face of the file, opened on first use; null when FreeType cannot read it.
FT_Face OpenFace(const std::string& file, int index, std::string* key) {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) return nullptr;
    *key = file + '#' + std::to_string(index);
    SharedFace& shared = Faces()[*key];
    if (!shared.face && FT_New_Face(g_library, file.c_str(), index, &shared.face) != 0) {
        shared.face = nullptr;
        Faces().erase(*key);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(shared.face) || FT_Select_Charmap(shared.face, FT_ENCODING_UNICODE) != 0) {
        if (shared.references == 0) {
            FT_Done_Face(shared.face);
            Faces().erase(*key);
        }
        return nullptr;
    }
    ++shared.references;
    return shared.face;
}

// A face stays open when its last font goes: fonts of the same file come and go (a load makes
// every font anew, a text command replaces one), and opening the face again would parse the
// file's tables again on the frame that asks for the font.
void CloseFace(const std::string& key) {
    auto it = Faces().find(key);
    if (it != Faces().end() && it->second.references > 0) --it->second.references;
}

// The Unicode character of a CP932 code (0 when CP932 has none), remembered once converted.
uint32_t ToUnicode(uint32_t code) {
    static uint32_t* table = [] {
        auto* t = new uint32_t[0x10000];
        std::fill(t, t + 0x10000, 0xFFFFFFFFu);
        return t;
    }();
    if (code > 0xFFFF) return 0;
    if (table[code] != 0xFFFFFFFFu) return table[code];
    char bytes[2];
    size_t length = 0;
    if (code > 0xFF) bytes[length++] = char(code >> 8);
    bytes[length++] = char(code);
    std::string utf8;
    uint32_t cp = 0;
    if (PlatformText::Cp932ToUtf8(std::string_view(bytes, length), &utf8) && !utf8.empty()) {
        const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
        size_t n = utf8.size();
        if (u[0] < 0x80 && n == 1)
            cp = u[0];
        else if ((u[0] & 0xE0) == 0xC0 && n == 2)
            cp = (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
        else if ((u[0] & 0xF0) == 0xE0 && n == 3)
            cp = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
        else if ((u[0] & 0xF8) == 0xF0 && n == 4)
            cp = (u[0] & 0x07u) << 18 | (u[1] & 0x3Fu) << 12 | (u[2] & 0x3Fu) << 6 | (u[3] & 0x3Fu);
    }
    table[code] = cp;
    return cp;
}

class FreeTypeSource : public GlyphSource {
  public:
    ~FreeTypeSource() override {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (size_) FT_Done_Size(size_);
        CloseFace(key_);
    }

    // Held lock. False when the face takes no size.
    bool Open(FT_Face face, const std::string& key, int32_t height, int32_t weight, bool italic) {
        face_ = face;
        key_ = key;
        bold_ = weight >= FW_SEMIBOLD;
        italic_ = italic;
        if (FT_New_Size(face_, &size_) != 0 || FT_Activate_Size(size_) != 0) return false;
        if (height > 0) {
            // GDI's positive height is the cell: ascent + descent, here the face's ascender and
            // descender (the IPA fonts, like the Windows faces they stand in for, make them one
            // em together; their larger Windows descent would shrink every glyph).
            FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(height) * 64, 0, 0};
            if (FT_Request_Size(face_, &request) != 0) return false;
        } else if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(-height)) != 0) {
            return false;
        }
        const FT_Size_Metrics& m = size_->metrics;
        // The face's own ascender and descender rounded to the nearest pixel (FreeType's
        // metrics round outwards, which would make the cell a pixel taller than asked).
        int32_t ascent = int32_t((FT_MulFix(face_->ascender, m.y_scale) + 32) >> 6);
        int32_t descent = int32_t((FT_MulFix(-face_->descender, m.y_scale) + 32) >> 6);
        tm_ = {};
        tm_.tmHeight = height > 0 ? height : ascent + descent;
        tm_.tmAscent = std::min(ascent, tm_.tmHeight);
        tm_.tmDescent = tm_.tmHeight - tm_.tmAscent;
        tm_.tmInternalLeading = height > 0 ? std::max(0, tm_.tmHeight - int32_t(m.y_ppem)) : 0;
        tm_.tmMaxCharWidth = int32_t((m.max_advance + 32) >> 6);
        tm_.tmAveCharWidth = (int32_t(m.y_ppem) + 1) / 2;
        tm_.tmWeight = bold_ ? FW_BOLD : FW_NORMAL;
        tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;
        tm_.tmFirstChar = 0x20;
        tm_.tmLastChar = 0xFF;
        tm_.tmDefaultChar = 0x1F;
        tm_.tmBreakChar = 0x20;
        tm_.tmItalic = italic ? 1 : 0;
        tm_.tmPitchAndFamily = FIXED_PITCH | FF_MODERN;
        tm_.tmCharSet = uint8_t(SHIFTJIS_CHARSET);
        emboldenStrength_ = std::max<FT_Pos>(64, FT_Pos(m.y_ppem) * 64 / 24);
        return true;
    }

    TEXTMETRICA Metrics() const override { return tm_; }

    bool Render(uint32_t code, uint32_t format, const MAT2* matrix, GlyphImage* out) override {
        std::lock_guard<std::mutex> lock(g_mutex);
        uint32_t cp = ToUnicode(code);
        CountRasterisedGlyph();
        if (FT_Activate_Size(size_) != 0) return false;
        FT_UInt index = cp ? FT_Get_Char_Index(face_, cp) : 0;
        bool mono = format == GGO_BITMAP;
        FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face_, index, flags) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        FT_Pos advance = slot->advance.x;
        if (italic_) {
            // The slant GDI's synthetic italic gives: about 12 degrees.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (bold_) {
            FT_Outline_EmboldenXY(&slot->outline, emboldenStrength_, 0);
            advance += emboldenStrength_;
        }
        if (matrix) {
            auto fixed = [](FIXED f) { return FT_Fixed(f.value) * 65536 + f.fract; };
            FT_Matrix m{fixed(matrix->eM11), fixed(matrix->eM21), fixed(matrix->eM12),
                        fixed(matrix->eM22)};
            FT_Outline_Transform(&slot->outline, &m);
            FT_Vector_Transform(&slot->advance, &m);
        }
        out->advance = int32_t((advance + 32) >> 6);
        out->metrics = {};
        out->metrics.gmCellIncX = int16_t(out->advance);
        out->bits.clear();
        out->empty = true;
        if (slot->outline.n_points > 0 &&
            FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0 &&
            slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
            out->empty = false;
        }
        if (out->empty) {
            out->metrics.gmBlackBoxX = out->metrics.gmBlackBoxY = 1;
            return true;
        }
        const FT_Bitmap& b = slot->bitmap;
        out->metrics.gmBlackBoxX = b.width;
        out->metrics.gmBlackBoxY = b.rows;
        out->metrics.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
        uint32_t pitch = GlyphPitch(format, b.width);
        out->bits.assign(size_t(pitch) * b.rows, 0);
        for (uint32_t r = 0; r < b.rows; ++r) {
            const uint8_t* src = b.buffer + ptrdiff_t(r) * b.pitch;
            uint8_t* dst = out->bits.data() + size_t(r) * pitch;
            if (mono) {
                std::memcpy(dst, src, (b.width + 7) / 8);
            } else {
                // 256 levels to GDI's 65.
                for (uint32_t c = 0; c < b.width; ++c) dst[c] = uint8_t((src[c] * 64 + 127) / 255);
            }
        }
        return true;
    }

  private:
    FT_Face face_ = nullptr;
    FT_Size size_ = nullptr;
    std::string key_;
    bool bold_ = false, italic_ = false;
    FT_Pos emboldenStrength_ = 64;
    TEXTMETRICA tm_{};
};

}  // namespace

std::unique_ptr<GlyphSource> CreateFreeTypeSource(const char* face, int32_t height, int32_t weight,
                                                  bool italic) {
    std::string file;
    int index = 0;
    bool found = FindFontFile(face, &file, &index);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1 && !FindFallbackFontFile(&file, &index)) break;
        if (attempt == 0 && !found) continue;
        std::unique_ptr<FreeTypeSource> source;
        bool ok = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            std::string key;
            FT_Face opened = OpenFace(file, index, &key);
            if (!opened) continue;
            // Open takes over the face's reference: the destructor gives it back.
            source = std::make_unique<FreeTypeSource>();
            ok = source->Open(opened, key, height, weight, italic);
        }
        if (ok) return source;
    }
    return nullptr;
}

}  // namespace gdi

#include "platform/gdi/gdi_bare.h"

namespace gdi::bench {

struct BareRenderer::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<FT_UInt> glyphs;
};

BareRenderer::BareRenderer(const char* face, int32_t height) : state_(new State) {
    std::string file;
    int index = 0;
    if (!FindFontFile(face, &file, &index) && !FindFallbackFontFile(&file, &index)) return;
    if (FT_Init_FreeType(&state_->library) != 0) return;
    if (FT_New_Face(state_->library, file.c_str(), index, &state_->face) != 0) {
        state_->face = nullptr;
        return;
    }
    FT_Select_Charmap(state_->face, FT_ENCODING_UNICODE);
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(height) * 64, 0, 0};
    FT_Request_Size(state_->face, &request);
}

BareRenderer::~BareRenderer() {
    if (state_->face) FT_Done_Face(state_->face);
    if (state_->library) FT_Done_FreeType(state_->library);
}

bool BareRenderer::IsOpen() const {
    return state_->face != nullptr;
}

void BareRenderer::Prepare(const uint16_t* codes, size_t count) {
    state_->glyphs.clear();
    if (!state_->face) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < count; ++i)
        state_->glyphs.push_back(FT_Get_Char_Index(state_->face, ToUnicode(codes[i])));
}

uint64_t BareRenderer::RenderAll(bool grey) {
    uint64_t pixels = 0;
    if (!state_->face) return 0;
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    for (FT_UInt glyph : state_->glyphs) {
        if (FT_Load_Glyph(state_->face, glyph, flags) != 0) continue;
        if (FT_Render_Glyph(state_->face->glyph,
                            grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            continue;
        pixels += uint64_t(state_->face->glyph->bitmap.width) * state_->face->glyph->bitmap.rows;
    }
    return pixels;
}

}  // namespace gdi::bench
