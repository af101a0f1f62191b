// BENCHMARKS ONLY: FreeType's own rendering of glyphs with nothing of the GDI layer in between,
// the anchor the text benchmark measures the glyph sheets against. The face is found as
// CreateFontA finds it and sized the same way; rendering is FreeType's load and render of each
// glyph, hinted as the GDI layer hints, the bitmap left in FreeType's slot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace gdi::bench {

class BareRenderer {
  public:
    // A face name in CP932 and a cell height in pixels.
    BareRenderer(const char* face, int32_t height);
    ~BareRenderer();
    BareRenderer(const BareRenderer&) = delete;
    BareRenderer& operator=(const BareRenderer&) = delete;

    bool IsOpen() const;
    // Looks up the glyphs of CP932 codes once (untimed work).
    void Prepare(const uint16_t* codes, size_t count);
    // Loads and renders every prepared glyph, 1-bit or grey; the sum of the bitmaps' pixels
    // (so nothing can be left out).
    uint64_t RenderAll(bool grey);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gdi::bench
