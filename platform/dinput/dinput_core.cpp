// The input core: the DirectInput object, its devices and their acquisition, the key bytes and
// the controllers that the back ends and the test host feed. Main thread only.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_backend.h"
#include "platform/dinput/dinput_internal.h"

namespace dinput {
namespace {

// Keeps one shared record, reached through C(), of the devices, key bytes and controllers. Back
// ends and the test host write to it through the core functions at the end, and the public device
// calls read from it. Handles are ids looked up on each call, so a released one simply finds
// nothing. State reads have the back end refresh first, then ask Readable, which may take the
// acquisition away, and copy data only after that. Create has to come before devices are made, and
// Acquire before they can be read.
enum class Kind { Keyboard, Joystick };

// Refers to its controller by instance number, not by pointer, so the controller's record can go
// while the device remains; lookups then return null.
struct Device {
    Kind kind = Kind::Keyboard;
    uint32_t instance = 0;  // controllers: which one
    win::HWND window = nullptr;
    // Zero until a level is set, which HasFocus treats as not bound to any window.
    uint32_t cooperation = 0;  // DISCL_*
    bool acquired = false;
    // With the default of 0 no key events are counted at all.
    uint32_t bufferSize = 0;     // keyboard: buffered events kept
    // Only a number: which keys changed is not recorded.
    uint32_t pendingEvents = 0;  // keyboard: key changes not yet taken
    JoyState polledState{};      // controllers that need polling: the state at the last poll
};

// The record outlives an unplugging with attached set to false, so that AttachJoystick can bring
// the same instance back.
struct Joystick {
    core::JoystickShape shape;
    bool attached = true;
    JoyState state{};
};

// A zeroed POV would mean a hat pushed north, so the hats need their own rest value; axes rest at
// 0.
JoyState CentredState() {
    JoyState s{};
    std::fill(std::begin(s.pov), std::end(s.pov), kPovCentred);
    return s;
}

struct Core {
    std::unique_ptr<Backend> backend;
    bool created = false;
    std::map<uintptr_t, Device> devices;
    // Starts at 1 so that a null handle names no device.
    uintptr_t nextDevice = 1;
    uint8_t keys[kKeyCount] = {};
    // Keys that went down since the keyboard was last read: a key pressed and let go between two
    // reads still reads down once, as a click shorter than a frame does.
    bool pressed[kKeyCount] = {};
    std::map<uint32_t, Joystick> joysticks;  // by instance
    std::vector<uint32_t> order;             // instances in order of first attachment
    uint32_t nextInstance = 1;
};

// Built on first use, so it does not depend on the order in which static objects are set up.
Core& C() {
    static Core core;
    return core;
}

// The pointer stays good until the device is erased, since adding to a map does not move its other
// entries.
Device* Find(HDEVICE handle) {
    auto it = C().devices.find(reinterpret_cast<uintptr_t>(handle));
    return it == C().devices.end() ? nullptr : &it->second;
}

Joystick* FindJoystick(uint32_t instance) {
    auto it = C().joysticks.find(instance);
    return it == C().joysticks.end() ? nullptr : &it->second;
}

// The counter only goes up, so an old handle cannot come to name a newer device.
HDEVICE Make(const Device& device) {
    uintptr_t id = C().nextDevice++;
    C().devices[id] = device;
    return reinterpret_cast<HDEVICE>(id);
}

// A foreground device belongs to its window's focus; a background one (or one without a
// cooperative level) reads whatever window has the focus.
bool HasFocus(const Device& d) {
    if (!(d.cooperation & DISCL_FOREGROUND)) return true;
    // The window was valid when the level was set but may have been destroyed since, so it is
    // tested again.
    return d.window && win::IsWindow(d.window) && win::GetForegroundWindow() == d.window;
}

void RefreshJoysticks() {
    if (C().backend) C().backend->RefreshJoysticks();
}

// Why a device cannot be read now; DI_OK when it can. A device that cannot be read loses its
// acquisition, as a focus change or an unplugging takes it away.
HRESULT Readable(Device& d) {
    // Attachment comes before acquisition: an unplugged controller reports DIERR_INPUTLOST on each
    // read, while a lost focus reports it once and then DIERR_NOTACQUIRED until the device is
    // acquired again.
    if (d.kind == Kind::Joystick) {
        Joystick* j = FindJoystick(d.instance);
        if (!j || !j->attached) {
            d.acquired = false;
            return DIERR_INPUTLOST;
        }
    }
    if (!d.acquired) return DIERR_NOTACQUIRED;
    if (!HasFocus(d)) {
        d.acquired = false;
        return DIERR_INPUTLOST;
    }
    return DI_OK;
}

}  // namespace

HRESULT Create() {
    Core& c = C();
    if (!c.backend) {
        // The SDL creator may return null, and then the headless back end steps in. A back end
        // that is still there, such as a headless one kept by Release, is used again with its
        // state.
        if (!core::ForcedHeadless()) c.backend.reset(CreateSdlBackend());
        if (!c.backend) c.backend.reset(CreateHeadlessBackend());
    }
    c.created = true;
    return DI_OK;
}

// Drops every device. The SDL back end goes with the object (it gives SDL's joystick subsystem
// back); the headless one keeps what the test host set.
void Release() {
    Core& c = C();
    c.devices.clear();
    c.created = false;
    // The back end goes together with the controllers and keys it fed. nextInstance is left alone,
    // so controllers found after the next Create get fresh numbers.
    if (c.backend && std::strcmp(c.backend->Name(), "headless") != 0) {
        c.backend.reset();
        c.joysticks.clear();
        c.order.clear();
        std::fill(std::begin(c.keys), std::end(c.keys), uint8_t(0));
        std::fill(std::begin(c.pressed), std::end(c.pressed), false);
    }
}

bool Created() {
    return C().created;
}

uint32_t JoyGetNumDevs() {
    return kMaxJoysticks;
}

const char* BackendName() {
    return C().backend ? C().backend->Name() : "";
}

HRESULT CreateKeyboard(HDEVICE* device) {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (!C().created) return DIERR_NOTACQUIRED;
    Device d;
    d.kind = Kind::Keyboard;
    *device = Make(d);
    return DI_OK;
}

HRESULT EnumJoysticks(bool (*callback)(const DeviceInstance&, void*), void* context) {
    if (!callback) return DIERR_INVALIDPARAM;
    if (!C().created) return DIERR_NOTACQUIRED;
    RefreshJoysticks();
    // Gathered before the first callback, so a callback that changes the controllers or creates
    // devices does not disturb the loop.
    std::vector<DeviceInstance> attached;
    for (uint32_t id : C().order) {
        const Joystick* j = FindJoystick(id);
        if (j && j->attached) attached.push_back(DeviceInstance{id, j->shape.name});
    }
    for (const DeviceInstance& i : attached)
        if (!callback(i, context)) break;
    return DI_OK;
}

HRESULT CreateJoystick(uint32_t instance, HDEVICE* device) {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (!C().created) return DIERR_NOTACQUIRED;
    const Joystick* j = FindJoystick(instance);
    // A detached controller still has a record, so finding one is not enough.
    if (!j || !j->attached) return DIERR_DEVICENOTREG;
    Device d;
    d.kind = Kind::Joystick;
    d.instance = instance;
    // A polled controller read before its first Poll then shows centred hats, not hats pointing
    // north.
    d.polledState = CentredState();
    *device = Make(d);
    return DI_OK;
}

void ReleaseDevice(HDEVICE device) {
    C().devices.erase(reinterpret_cast<uintptr_t>(device));
}

HRESULT SetCooperativeLevel(HDEVICE device, win::HWND window, uint32_t flags) {
    Device* d = Find(device);
    if (!d) return DIERR_INVALIDPARAM;
    // Exactly one of exclusive and non-exclusive, one of foreground and background.
    bool ex = flags & DISCL_EXCLUSIVE, nonEx = flags & DISCL_NONEXCLUSIVE;
    bool fg = flags & DISCL_FOREGROUND, bg = flags & DISCL_BACKGROUND;
    // Equal means both or neither. DISCL_NONEXCLUSIVE | DISCL_FOREGROUND passes;
    // DISCL_NONEXCLUSIVE alone fails, as neither foreground nor background is set.
    if (ex == nonEx || fg == bg) return DIERR_INVALIDPARAM;
    // Only a foreground device depends on its window; a background one may pass null.
    if (fg && !win::IsWindow(window)) return DIERR_INVALIDPARAM;
    d->window = window;
    d->cooperation = flags;
    return DI_OK;
}

HRESULT GetCapabilities(HDEVICE device, DeviceCaps* caps) {
    Device* d = Find(device);
    if (!d || !caps) return DIERR_INVALIDPARAM;
    *caps = DeviceCaps{};
    if (d->kind == Kind::Keyboard) {
        caps->flags = DIDC_ATTACHED;
        caps->buttons = uint32_t(C().backend ? C().backend->KeyboardKeys() : kKeyCount);
        return DI_OK;
    }
    RefreshJoysticks();
    // An unplugged controller is still described from its record, only without DIDC_ATTACHED.
    const Joystick* j = FindJoystick(d->instance);
    if (!j) return DIERR_INPUTLOST;
    const core::JoystickShape& s = j->shape;
    caps->flags = (j->attached ? uint32_t(DIDC_ATTACHED) : 0u) |
                  (s.polled ? uint32_t(DIDC_POLLEDDEVICE | DIDC_POLLEDDATAFORMAT) : 0u) |
                  (s.forceFeedback ? uint32_t(DIDC_FORCEFEEDBACK) : 0u);
    caps->axes = uint32_t(std::count(std::begin(s.hasAxis), std::end(s.hasAxis), true));
    caps->buttons = s.buttons;
    caps->povs = s.povs;
    return DI_OK;
}

HRESULT GetDeviceName(HDEVICE device, std::string* name) {
    Device* d = Find(device);
    if (!d || !name) return DIERR_INVALIDPARAM;
    if (d->kind == Kind::Keyboard) {
        *name = "Keyboard";
        return DI_OK;
    }
    const Joystick* j = FindJoystick(d->instance);
    if (!j) return DIERR_INPUTLOST;
    *name = j->shape.name;
    return DI_OK;
}

HRESULT GetAxisRange(HDEVICE device, int axis, int32_t* minimum, int32_t* maximum) {
    Device* d = Find(device);
    // The axis must be in range before it indexes hasAxis below.
    if (!d || !minimum || !maximum || d->kind != Kind::Joystick || axis < 0 || axis >= AXIS_COUNT)
        return DIERR_INVALIDPARAM;
    const Joystick* j = FindJoystick(d->instance);
    if (!j) return DIERR_INPUTLOST;
    if (!j->shape.hasAxis[axis]) return DIERR_INVALIDPARAM;
    *minimum = j->shape.minimum[axis];
    *maximum = j->shape.maximum[axis];
    return DI_OK;
}

HRESULT Acquire(HDEVICE device) {
    Device* d = Find(device);
    if (!d) return DIERR_INVALIDPARAM;
    if (d->kind == Kind::Joystick) {
        RefreshJoysticks();
        const Joystick* j = FindJoystick(d->instance);
        if (!j || !j->attached) return DIERR_UNPLUGGED;
    }
    if (!HasFocus(*d)) return DIERR_OTHERAPPHASPRIO;
    if (d->acquired) return DI_NOEFFECT;
    d->acquired = true;
    // Events left from an earlier acquisition are dropped, so GetDeviceData counts only changes
    // since this one.
    d->pendingEvents = 0;
    return DI_OK;
}

HRESULT Unacquire(HDEVICE device) {
    Device* d = Find(device);
    if (!d) return DIERR_INVALIDPARAM;
    if (!d->acquired) return DI_NOEFFECT;
    d->acquired = false;
    return DI_OK;
}

// A controller that needs polling shows in GetDeviceState what the last poll took.
HRESULT Poll(HDEVICE device) {
    Device* d = Find(device);
    if (!d) return DIERR_INVALIDPARAM;
    if (d->kind != Kind::Joystick) return DI_NOEFFECT;
    RefreshJoysticks();
    HRESULT r = Readable(*d);
    if (Failed(r)) return r;
    // Not tested for null: Readable has just succeeded, which for a controller means its record
    // exists.
    const Joystick* j = FindJoystick(d->instance);
    // Other controllers need no snapshot, as GetDeviceState reads their current state directly.
    if (!j->shape.polled) return DI_NOEFFECT;
    d->polledState = j->state;
    return DI_OK;
}

HRESULT GetDeviceState(HDEVICE device, uint32_t size, void* data) {
    Device* d = Find(device);
    if (!d || !data) return DIERR_INVALIDPARAM;
    if (d->kind == Kind::Keyboard) {
        if (size != kKeyCount) return DIERR_INVALIDPARAM;
        Core& c = C();
        // Refreshed before the presses are copied and cleared, so that changes arriving now belong
        // to this read.
        if (c.backend) c.backend->RefreshKeyboard();
        HRESULT r = Readable(*d);
        // A press that cannot be read now is not kept for a later read.
        bool pressed[kKeyCount];
        std::copy(std::begin(c.pressed), std::end(c.pressed), pressed);
        std::fill(std::begin(c.pressed), std::end(c.pressed), false);
        if (Failed(r)) return r;
        // A key tapped between two reads has keys[i] at 0 but pressed[i] set: this read gives
        // 0x80, the next 0x00.
        for (int i = 0; i < kKeyCount; ++i)
            static_cast<uint8_t*>(data)[i] = c.keys[i] || pressed[i] ? 0x80 : 0x00;
        return DI_OK;
    }
    if (size != sizeof(JoyState)) return DIERR_INVALIDPARAM;
    RefreshJoysticks();
    HRESULT r = Readable(*d);
    if (Failed(r)) return r;
    const Joystick* j = FindJoystick(d->instance);
    // Polled controllers give the snapshot of the last Poll, so without another Poll the same
    // state is read again.
    std::memcpy(data, j->shape.polled ? &d->polledState : &j->state, sizeof(JoyState));
    return DI_OK;
}

HRESULT GetDeviceData(HDEVICE device, uint32_t* count) {
    Device* d = Find(device);
    if (!d || !count || d->kind != Kind::Keyboard) return DIERR_INVALIDPARAM;
    if (C().backend) C().backend->RefreshKeyboard();
    HRESULT r = Readable(*d);
    if (Failed(r)) {
        *count = 0;
        return r;
    }
    // With 3 events pending, a request for 2 takes 2 and leaves 1; a request for 10 takes 3.
    uint32_t taken = std::min(*count, d->pendingEvents);
    d->pendingEvents -= taken;
    *count = taken;
    return DI_OK;
}

HRESULT SetBufferSize(HDEVICE device, uint32_t events) {
    Device* d = Find(device);
    if (!d || d->kind != Kind::Keyboard) return DIERR_INVALIDPARAM;
    if (d->acquired) return DIERR_INVALIDPARAM;  // only before acquisition, as DirectInput has it
    d->bufferSize = events;
    return DI_OK;
}

namespace core {

Backend* ActiveBackend() {
    return C().backend.get();
}

void SetKey(uint8_t code, bool down) {
    uint8_t& key = C().keys[code];
    // Repeated reports of an unchanged key stop here, so a back end may send the full key state
    // each time without adding events or presses.
    if (bool(key) == down) return;
    key = down ? 1 : 0;
    if (down) C().pressed[code] = true;
    // Each acquired keyboard keeps its own count, for releases as well as presses. Once the count
    // reaches bufferSize, further changes are not counted.
    for (auto& [id, d] : C().devices)
        if (d.kind == Kind::Keyboard && d.acquired && d.pendingEvents < d.bufferSize)
            ++d.pendingEvents;
}

void ReleaseKeys() {
    // Goes through SetKey so that each key let go counts as an event; keys already up are skipped
    // there. Presses not yet read stay.
    for (int i = 0; i < kKeyCount; ++i) SetKey(uint8_t(i), false);
}

uint32_t AttachJoystick(const JoystickShape& shape) {
    Core& c = C();
    // A controller with the key of a detached one takes over that record and its instance number,
    // so devices made for it earlier can be acquired again. Its place in order is kept too. An
    // empty key matches nothing and gets a new record.
    if (!shape.key.empty())
        for (auto& [id, j] : c.joysticks)
            if (!j.attached && j.shape.key == shape.key) {
                j.shape = shape;
                j.attached = true;
                j.state = CentredState();
                return id;
            }
    uint32_t id = c.nextInstance++;
    Joystick j;
    j.shape = shape;
    j.state = CentredState();
    c.joysticks[id] = j;
    c.order.push_back(id);
    return id;
}

void DetachJoystick(uint32_t instance) {
    if (Joystick* j = FindJoystick(instance)) {
        // The record and its place in order stay for a later return; the state is centred so that
        // no button remains held.
        j->attached = false;
        j->state = CentredState();
    }
}

void SetJoystickState(uint32_t instance, const JoyState& state) {
    // An unknown instance is ignored.
    if (Joystick* j = FindJoystick(instance)) j->state = state;
}

// Gives the current state, not a device's polled snapshot, and leaves the output untouched for an
// unknown instance.
bool JoystickState(uint32_t instance, JoyState& state) {
    const Joystick* j = FindJoystick(instance);
    if (!j) return false;
    state = j->state;
    return true;
}

// Goes further than Release: a headless back end is dropped too, and instance numbers start again
// at 1. nextDevice carries on, so handles from before the reset still find nothing.
void ResetCore() {
    Core& c = C();
    c.devices.clear();
    c.created = false;
    c.backend.reset();
    c.joysticks.clear();
    c.order.clear();
    c.nextInstance = 1;
    std::fill(std::begin(c.keys), std::end(c.keys), uint8_t(0));
    std::fill(std::begin(c.pressed), std::end(c.pressed), false);
}

}  // namespace core
}  // namespace dinput
