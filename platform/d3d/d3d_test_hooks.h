// Test seams of the Direct3D stand-in: make chosen device or buffer creations or resets fail, take
// capabilities away, count creations, force a device loss. Only tests call these.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/d3d/d3d_types.h"

namespace d3d {

class Device;

struct TestHooks {
    // Returns true to make CreateDevice fail (D3DERR_NOTAVAILABLE) for that type and flags.
    std::function<bool(DevType type, uint32_t behaviorFlags)> failCreate;
    uint32_t createDeviceCalls = 0;  // CreateDevice calls since the last ResetTestHooks
    uint32_t resetCalls = 0;         // Device::Reset calls since the last ResetTestHooks
    uint32_t removeDevCaps = 0;      // DevCaps bits the adapter does not report
    uint32_t addDevCaps = 0;         // DevCaps bits it reports besides its own
    bool failReset = false;          // Reset answers D3DERR_DEVICELOST
    bool holdLost = false;           // a lost device stays lost (not yet resettable)
    // Returns true to make CreateVertexBuffer of that many bytes fail (D3DERR_OUTOFVIDEOMEMORY).
    std::function<bool(uint32_t length)> failVertexBuffer;
    // Asked at every Present; true loses the device there instead, as ForceDeviceLoss does.
    std::function<bool()> loseAtPresent;
};

TestHooks& GetTestHooks();
void ResetTestHooks();
// Puts the device into the lost state, as when another program took the display.
void ForceDeviceLoss(Device* device);

}  // namespace d3d
