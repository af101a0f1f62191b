// The skinned-model part of the 3D benchmark: prints its figures; false when the model did
// not load or draw.
#pragma once

bool SkinnedModelBench();
