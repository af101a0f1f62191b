// Bars and slide bars: a value between a minimum and a maximum shown as a fill picture cut to a
// width inside a track, over a back picture; optionally a knob (a momentary button of the bar's
// own) that the left mouse button drags along the track. A drag's end starts the bar's function.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/display/image.h"
#include "library/core/vesk_texture.h"

class QVSwitch;

struct QVBarRecord {
    QVSwitch* knob = nullptr;  // in the button table; cleared when that button goes
    std::string knobName;
    QVImage back, fill, invalidBack;
    std::string function;
    double maximum = 255.0, minimum = 0.0, value = 0.0;
    uint8_t dragging = 0;
    uint32_t fadeTime = 0;
    double onAlpha = 255.0, offAlpha = 0.0;
    std::unique_ptr<VESKRECT> track;
    VESKRECT fillSource{0, 0, 0, 0};
    uint8_t valid = 0;
};

using QVBarTable = std::map<std::string, std::unique_ptr<QVBarRecord>>;

namespace QVBar {
const QVBarTable& Bars();
// A bar from its picture names (empty for none): back, fill, invalid back, then the knob's off,
// off_point, on and invalid. Without any of the three bar pictures it fails unless `optional`.
QVBarRecord* CreateSlideBar(const std::string& name, const std::string names[7], bool optional);
QVBarRecord* Search(const std::string& name);
// The value clamped into the range and shown; ignored while dragging unless forced.
void SetValue(QVBarRecord& bar, double value, bool force = false);
void SetValid(QVBarRecord& bar, bool valid);
void Show(QVBarRecord& bar, const VESKRECT& track, int32_t time);
// One frame of the drag.
bool Update(QVBarRecord& bar);
void Delete(const std::string& name);
}  // namespace QVBar
