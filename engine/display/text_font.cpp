// The engine's font record over the library's fonts.
#include "engine/display/text_layer.h"
#include "engine/script/reporters.h"
#include "library/core/vesk_font.h"

// The old font is released before the new one is made, so a failure leaves a null handle while the
// recorded face, size and styles keep their former values.
bool QVFont::CreateFont(const std::string& newFace, int32_t newSize, uint8_t newBold,
                        uint8_t newItalic) {
    Release();
    handle = VeskFont::Create(newFace.c_str(), newSize, newItalic != 0, newBold != 0);
    if (!handle) {
        ReportInternalError("QVFont::CreateFont(2) フォントの作成に失敗\n");
        return false;
    }
    face = newFace;
    size = newSize;
    bold = newBold;
    italic = newItalic;
    return true;
}

void QVFont::SetFace(const std::string& newFace, bool recreate) {
    face = newFace;
    // Without `recreate` the handle stays on the former face until CreateFont runs.
    if (recreate) CreateFont(face, size, bold, italic);
}

void QVFont::Release() {
    if (handle) VeskFont::Release(handle);
    // Cleared so that a repeated Release does nothing.
    handle = nullptr;
}
