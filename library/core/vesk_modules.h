// The library's modules in their fixed orders: started by Vesk::Start, told of device loss and
// reset by the device module, and stopped by Vesk::Finalize.
#pragma once
#include <span>

namespace VeskModules {

struct StartStep {
    const char* module;
    bool (*initialize)();
};

struct DeviceStep {
    const char* module;
    void (*onLostDevice)();
    void (*onResetDevice)();
};

struct StopStep {
    const char* module;
    void (*finalize)();
};

// Starts the managers (surface, texture, ..., model) in order; false at the first failure,
// leaving the ones started so far for Finalize.
bool Initialize();
// Tells every module that the device is lost (before the device's Reset), or was reset (after
// it), in the same fixed order: textures, surfaces, 2D sprites, 3D sprites, 2D primitives,
// 3D primitives, 2D lines, 3D lines, 2D points, 3D points, models, grids, the quad path's
// buffer, shader effects.
void OnLostDevice();
void OnResetDevice();
// Stops the managers and 3D tables (quad path, grids, model, ..., surface) in order; a module
// that was never started is skipped.
void Finalize();

// The start and stop orders, for the checks that keep them in step with the modules.
std::span<const StartStep> StartOrder();
std::span<const StopStep> StopOrder();

}  // namespace VeskModules
