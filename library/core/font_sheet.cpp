// Glyph sheets built from a text or read from a font-sheet file.
#include "library/core/font_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_texture.h"

namespace {

// The fill position of every row of the sheet being built. One table for every build: builds
// run on the main thread, one at a time.
int32_t g_rowFill[CBaseFontSheet::kMaxRows];

uint16_t Read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

CBaseFontSheet::CBaseFontSheet(CBaseMgr* manager) : CDeviceObject(manager) {
    std::fill(std::begin(map_), std::end(map_), kNone);
}

CBaseFontSheet::~CBaseFontSheet() {
    FreeSheets();
    if (font_) font_->Release();
}

void CBaseFontSheet::FreeSheets() {
    Vesk::MemFree(glyphs_);
    glyphs_ = nullptr;
    for (CTexture*& sheet : sheets_) {
        VeskTexture::Release(sheet);
        sheet = nullptr;
    }
    std::fill(std::begin(map_), std::end(map_), kNone);
    sheetCount_ = glyphCount_ = 0;
}

uint16_t CBaseFontSheet::GetGlyphIndex(uint16_t code) {
    if (code <= 0x00FF) return code;
    if (code >= 0x8041 && code <= 0x9FFF) return uint16_t(code - 0x8041);
    if (code >= 0xC082 && code <= 0xEEFF) return uint16_t(code - 0xC082);
    if (code >= 0xEF00 && code <= 0xFC4E) return uint16_t(code - 0xCA23);
    return kNone;
}

const VESKGLYPH* CBaseFontSheet::FindGlyph(uint16_t code) {
    uint16_t index = GetGlyphIndex(code);
    if (index == kNone || !glyphs_) return nullptr;
    uint16_t record = map_[index];
    if (record == kNone || int32_t(record) >= glyphCount_) return nullptr;
    const VESKGLYPH* glyph = &glyphs_[record];
    return glyph->sheet == 0xFF ? nullptr : glyph;
}

// Glyphs are laid out row by row, each in a cell of its raised B width + 2 and the font size
// + 2; a row that cannot take the next glyph is left, and a sheet whose rows are used up is
// followed by a new one. A glyph already on a sheet is neither measured nor drawn again.
bool CBaseFontSheet::CreateFromString(const char* text, CFont* font, bool grey) {
    if (!font) return false;
    if (!text) text = "";
    std::fill(std::begin(g_rowFill), std::end(g_rowFill), 0);
    FreeSheets();
    grey_ = grey;
    font->AddRef();
    if (font_) font_->Release();
    font_ = font;
    glyphs_ = static_cast<VESKGLYPH*>(Vesk::MemAlloc(sizeof(VESKGLYPH) * kGlyphIndexes));
    if (!glyphs_) return false;
    for (uint32_t i = 0; i < kGlyphIndexes; ++i) glyphs_[i].sheet = 0xFF;

    const int32_t cell = font->GetSize() + 2;
    const uint64_t area = uint64_t(std::strlen(text)) * uint64_t(cell) * uint64_t(cell);
    uint64_t side = 1;
    while (side * side < area) side *= 2;
    VESKDEVICECAPS caps{};
    Vesk3D::GetCaps(&caps);
    sheetWidth_ =
        int32_t(std::min<uint64_t>(side, caps.maxTextureWidth ? caps.maxTextureWidth : 1));
    sheetHeight_ =
        int32_t(std::min<uint64_t>(side, caps.maxTextureHeight ? caps.maxTextureHeight : 1));
    // Rows come from the height (the sheets are square unless the device's limits differ).
    const int32_t rows = std::min<int32_t>(sheetHeight_ / cell, int32_t(kMaxRows));
    fontSize_ = font->GetSize();

    auto newSheet = [&] {
        Vesk::Log("　");
        CTexture* sheet = VeskTexture::Create(uint32_t(sheetWidth_), uint32_t(sheetHeight_), 14);
        if (!sheet) return false;
        sheets_[sheetCount_++] = sheet;
        return true;
    };
    if (!newSheet()) return false;

    int32_t row = 0;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        const int step = Vesk::ReadSjisChar(p, &code);
        const uint16_t index = GetGlyphIndex(code);
        if (index == kNone || map_[index] != kNone || rows <= 0) {
            p += step;
            continue;
        }
        CTexture* sheet = sheets_[sheetCount_ - 1];
        font->SetTarget(sheet);
        font->Begin(false);
        gdi::ABC abc{};
        font->GetCharWidth(code, &abc);
        const int32_t width = int32_t(abc.abcB) + 2;
        if (g_rowFill[row] + width < sheetWidth_) {
            map_[index] = uint16_t(glyphCount_);
            const int32_t left = g_rowFill[row], top = row * cell;
            if (grey_)
                font->DrawCharGray(left + 1, top + 1, 0xFFFFFFFFu, code);
            else
                font->DrawChar(left + 1, top + 1, 0xFFFFFFFFu, code);
            VESKGLYPH& g = glyphs_[glyphCount_++];
            g.sheet = uint8_t(sheetCount_ - 1);
            g.a = uint8_t(abc.abcA);
            g.width = uint8_t(width);
            g.c = uint8_t(abc.abcC);
            g.left = uint16_t(left);
            g.top = uint16_t(top);
            g.right = uint16_t(left + width);
            g.bottom = uint16_t(top + cell);
            g_rowFill[row] += width;
            font->End();
            p += step;
            continue;
        }
        font->End();
        // A glyph too wide for an empty row of a new sheet would never fit: it is left out
        // rather than filling every sheet the set may have.
        if (g_rowFill[row] == 0) {
            p += step;
            continue;
        }
        if (++row < rows) continue;
        std::fill(std::begin(g_rowFill), std::end(g_rowFill), 0);
        row = 0;
        if (sheetCount_ + 1 >= kMaxSheets || !newSheet()) {
            font->SetTarget(nullptr);
            return false;
        }
    }
    font->SetTarget(nullptr);
    for (int32_t i = 0; i < sheetCount_; ++i) sheets_[i]->UpdateTexture();
    return true;
}

bool CBaseFontSheet::Rebuild(const char* text) {
    CFont* font = font_;
    if (!font) return false;
    // Our reference is kept through the build, which takes one of its own.
    font_ = nullptr;
    FreeSheets();
    bool ok = CreateFromString(text, font, grey_);
    font->Release();
    return ok;
}

bool CBaseFontSheet::GetGlyphMetrics(const char* text, int32_t* a, int32_t* width, int32_t* c) {
    const VESKGLYPH* glyph = text ? FindGlyph(Vesk::GetSjisCode(text)) : nullptr;
    if (!glyph) return false;
    if (a) *a = glyph->a;
    if (width) *width = glyph->width;
    if (c) *c = glyph->c;
    return true;
}

void CBaseFontSheet::GetFontSize(int32_t* size) {
    if (size) *size = fontSize_;
}

bool CBaseFontSheet::CreateFromFile(const char* fileName, const char* source, VESKFORMAT format) {
    void* data = nullptr;
    uint32_t size = 0;
    if (!VeskFile::Load(fileName, &data, &size)) return false;
    bool ok = CreateFromData(data, size, source, format);
    Vesk::MemFree(data);
    return ok;
}

// The file comes from outside: every count and length is checked against the bytes there are,
// map entries past the glyph records and records on sheets the file does not have mean "no
// glyph", and sheet names are cut at their 32 bytes.
bool CBaseFontSheet::CreateFromData(const void* data, uint32_t size, const char* source,
                                    VESKFORMAT format) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < kFileNamesOffset) return false;
    const char signature[4] = {'V', 'F', 'S', 0};
    for (int i = 0; i < 4; ++i) {
        uint8_t b = bytes[i];
        if (b >= 'a' && b <= 'z') b = uint8_t(b - 'a' + 'A');
        if (b != uint8_t(signature[i])) return false;
    }
    const uint32_t sheets = bytes[5];
    const uint32_t glyphs = Read16(bytes + 10);
    if (sheets > uint32_t(kMaxSheets) || glyphs > kGlyphIndexes) return false;
    const uint64_t recordsOffset = kFileNamesOffset + uint64_t(kFileNameSize) * sheets;
    if (uint64_t(size) < recordsOffset + uint64_t(sizeof(VESKGLYPH)) * glyphs) return false;

    FreeSheets();
    fontSize_ = bytes[4];
    sheetWidth_ = Read16(bytes + 6);
    sheetHeight_ = Read16(bytes + 8);
    bool ok = true;
    for (uint32_t i = 0; i < sheets; ++i) {
        char name[kFileNameSize + 1] = {};
        std::memcpy(name, bytes + kFileNamesOffset + kFileNameSize * i, kFileNameSize);
        Vesk::Log("　");
        if (!source) continue;
        CTexture* sheet = nullptr;
        if (source[0] == '.') {
            char path[VeskFile::kPathSize];
            int n = std::snprintf(path, sizeof path, "%s%s", name, source);
            if (n >= 0 && size_t(n) < sizeof path)
                sheet = VeskTexture::CreateFromFile(path, format, 0);
        } else {
            sheet = VeskTexture::CreateFromPKF(source, name, format);
        }
        sheets_[i] = sheet;
        ok = ok && sheet;
    }
    sheetCount_ = int32_t(sheets);
    for (uint32_t i = 0; i < kGlyphIndexes; ++i) {
        uint16_t record = Read16(bytes + kFileMapOffset + 2 * i);
        map_[i] = record < glyphs ? record : kNone;
    }
    glyphs_ = static_cast<VESKGLYPH*>(Vesk::MemAlloc(sizeof(VESKGLYPH) * (glyphs ? glyphs : 1)));
    if (!glyphs_) return false;
    for (uint32_t i = 0; i < glyphs; ++i) {
        const uint8_t* r = bytes + recordsOffset + sizeof(VESKGLYPH) * i;
        VESKGLYPH& g = glyphs_[i];
        g.sheet = r[0] < sheets ? r[0] : 0xFF;
        g.a = r[1];
        g.width = r[2];
        g.c = r[3];
        g.left = Read16(r + 4);
        g.top = Read16(r + 6);
        g.right = Read16(r + 8);
        g.bottom = Read16(r + 10);
    }
    glyphCount_ = int32_t(glyphs);
    return ok;
}
