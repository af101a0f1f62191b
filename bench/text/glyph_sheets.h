// The glyph-sheet part of the text benchmark.
#pragma once

namespace TextBench {

// Runs with the library started; prints its figure and ratio lines. False when it could not run.
bool GlyphSheets();

}  // namespace TextBench
