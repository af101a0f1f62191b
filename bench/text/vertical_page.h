// The vertical-page part of the text benchmark.
#pragma once

namespace TextBench {

// Runs with the library started; prints its figure and ratio lines. False when it could not run.
bool VerticalPage();

}  // namespace TextBench
