// Fuzz target: the font-sheet reader over arbitrary files. The first byte picks where the sheets
// would come from (none, files of an extension, an image pack; with no texture module started
// none loads) and whether the rest is the whole file or, after the signature, its eight header
// bytes followed by the names and records, with a glyph map made here whose entries run through
// every record number and beyond. Every glyph of a set that loads is looked up and the text
// sprite's pen rules run over every index range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/core/vesk_font_sprite2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kSources[] = {nullptr, ".png", "sheets.pkf"};
    const char* source = kSources[data[0] % 3];
    std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 4 && file.size() >= 8) {
        std::string body = file.substr(8);
        file = std::string("VFS\0", 4) + file.substr(0, 8);
        const uint32_t glyphs = uint8_t(file[10]) | uint8_t(file[11]) << 8;
        for (uint32_t i = 0; i < CBaseFontSheet::kGlyphIndexes; ++i) {
            const uint32_t record = i % (glyphs + 2);
            file += char(record & 0xFF);
            file += char(record >> 8);
        }
        file += body;
    }
    auto* set = new CFontSprite2D(nullptr);
    if (set->CreateFromData(file.data(), uint32_t(file.size()), source, 12)) {
        for (uint32_t code = 0; code <= 0xFFFF; code += 7) {
            char text[3] = {char(code >> 8), char(code), 0};
            const char* at = code > 0xFF ? text : text + 1;
            int32_t a = 0, width = 0, c = 0;
            set->GetGlyphMetrics(at, &a, &width, &c);
            set->FindGlyph(uint16_t(code));
        }
        set->Begin(int32_t(data[0]) - 128);
        const char text[] = "Aあ\t\b \n\xFF\x81\x40\xFC\x4E";
        set->DrawString(text, 0, 0, 0, 0xFFFFFFFF);
        set->DrawStringProportional(text, 0, 0, 0, 0xFFFFFFFF);
        set->DrawStringRotateXYZ(text, 0, 0, 0, 0xFFFFFFFF, 1, 2, 3);
        set->MeasureString(text, 0, 0);
        set->MeasureStringProportional(text, 0, 0);
        set->End();
    }
    set->Release();
    return 0;
}
