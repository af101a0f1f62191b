// The parts of the text benchmark.
#pragma once

namespace TextBench {

// Runs with the library started; prints its figure and ratio lines. False when it could not run.
bool GlyphSheets();
// The engine's own page on "0text": set-text and composition, at once and typed out.
bool TextPage();

}  // namespace TextBench
