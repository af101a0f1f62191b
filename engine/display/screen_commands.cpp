// Screen transition commands: the capture of the old screen and the fade, circle, wave, mosaic,
// blur and mapping transitions to the new one. Each returns at once; the frames that follow
// move the pictures and read no command until they stand still.
#include "engine/display/layer.h"
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"

namespace {

bool Int(const char* tag, uint32_t index, int32_t& out) {
    return QVFuncSet::GetLongElement(nullptr, out, index, tag);
}

// screen_circle_(fade_)in / _out: centre x, centre y [, radius x, radius y], time. The radii
// are where an in-transition's hole starts and an out-transition's ends (0: the whole screen).
bool CircleCommand(bool in, bool fade) {
    uint32_t n = QVCommand::GetParamCount();
    if (n != 3 && n != 5) return ReportCountError("ScreenCircleFNIn(6)");
    const char* const kIn[5] = {"ScreenCircleFNIn(3)", "ScreenCircleFNIn(4)", "ScreenCircleFNIn(1)",
                                "ScreenCircleFNIn(2)", "ScreenCircleFNIn(5)"};
    const char* const kOut[5] = {"ScreenCircleFNOut(3)", "ScreenCircleFNOut(4)",
                                 "ScreenCircleFNOut(1)", "ScreenCircleFNOut(2)",
                                 "ScreenCircleFNOut(5)"};
    const char* const* tags = in ? kIn : kOut;
    int32_t cx, cy, rx = 0, ry = 0, time;
    if (!Int(tags[0], 0, cx) || !Int(tags[1], 1, cy)) return false;
    if (n == 5 && (!Int(tags[2], 2, rx) || !Int(tags[3], 3, ry))) return false;
    if (!QVFuncSet::GetTimeElement(time, tags[4], n - 1)) return false;
    return in ? QVLayer::ScreenCircleIn(cx, cy, rx, ry, 0, 0, time, fade)
              : QVLayer::ScreenCircleOut(cx, cy, 0, 0, rx, ry, time, fade);
}

// screen_wave_(fade_)in / _out: amplitude, wave length, phase, time; in-transitions settle from
// these values to a still picture, out-transitions rise from a still one to them.
bool WaveCommand(bool in, bool fade) {
    if (!ParamCountIs(4, "ScreenWaveFNIn(5)")) return false;
    const char* const kIn[4] = {"ScreenWaveFNIn(1)", "ScreenWaveFNIn(2)", "ScreenWaveFNIn(3)",
                                "ScreenWaveFNIn(4)"};
    const char* const kOut[4] = {"ScreenWaveFNOut(1)", "ScreenWaveFNOut(2)", "ScreenWaveFNOut(3)",
                                 "ScreenWaveFNOut(4)"};
    const char* const* tags = in ? kIn : kOut;
    int32_t values[3], time;
    for (uint32_t k = 0; k < 3; ++k)
        if (!Int(tags[k], k, values[k])) return false;
    if (!QVFuncSet::GetTimeElement(time, tags[3], 3)) return false;
    const int32_t still[3] = {0, 0, 0};
    return in ? QVLayer::ScreenWaveIn(values, still, time, fade)
              : QVLayer::ScreenWaveOut(still, values, time, fade);
}

// screen_mosaic_in / _out: block width, block height, time
bool MosaicCommand(bool in) {
    if (!ParamCountIs(3, "ScreenMosaicIO(4)")) return false;
    int32_t bw, bh, time;
    if (!Int("ScreenMosaicIO(1)", 0, bw) || !Int("ScreenMosaicIO(2)", 1, bh)) return false;
    if (!QVFuncSet::GetTimeElement(time, "ScreenMosaicIO(3)", 2)) return false;
    return in ? QVLayer::ScreenMosaicIn(bw, bh, time) : QVLayer::ScreenMosaicOut(bw, bh, time);
}

// screen_blur_in / _out: strength, time
bool BlurCommand(bool in) {
    if (!ParamCountIs(2, "ScreenBlurIO(3)")) return false;
    int32_t strength, time;
    if (!Int("ScreenBlurIO(1)", 0, strength)) return false;
    if (!QVFuncSet::GetTimeElement(time, "ScreenBlurIO(2)", 1)) return false;
    return in ? QVLayer::ScreenBlurIn(strength, time) : QVLayer::ScreenBlurOut(strength, time);
}

}  // namespace

// screen_start_effect : the current screen becomes the before-screen picture and the window
// keeps showing it while the script rebuilds its layers.
bool ReadCmdScreenStartEffect() {
    if (!ParamCountIs(0, "ReadCmdScreenStartEffect(1)")) return false;
    return QVLayer::StartScreenEffect();
}

// screen_fade time
bool ReadCmdScreenFade() {
    if (!ParamCountIs(1, "ReadCmdScreenFade(2)")) return false;
    int32_t time;
    if (!QVFuncSet::GetTimeElement(time, "ReadCmdScreenFade(1)", 0)) return false;
    return QVLayer::ScreenFade(time);
}

bool ReadCmdScreenCircleIn() {
    return CircleCommand(true, false);
}
bool ReadCmdScreenCircleFadeIn() {
    return CircleCommand(true, true);
}
bool ReadCmdScreenCircleOut() {
    return CircleCommand(false, false);
}
bool ReadCmdScreenCircleFadeOut() {
    return CircleCommand(false, true);
}
bool ReadCmdScreenWaveIn() {
    return WaveCommand(true, false);
}
bool ReadCmdScreenWaveFadeIn() {
    return WaveCommand(true, true);
}
bool ReadCmdScreenWaveOut() {
    return WaveCommand(false, false);
}
bool ReadCmdScreenWaveFadeOut() {
    return WaveCommand(false, true);
}
bool ReadCmdScreenMosaicIn() {
    return MosaicCommand(true);
}
bool ReadCmdScreenMosaicOut() {
    return MosaicCommand(false);
}
bool ReadCmdScreenBlurIn() {
    return BlurCommand(true);
}
bool ReadCmdScreenBlurOut() {
    return BlurCommand(false);
}

// screen_mapping mapping picture, total time [, fade time]
bool ReadCmdScreenMapping() {
    uint32_t n = QVCommand::GetParamCount();
    if (n != 2 && n != 3) return ReportCountError("ReadCmdScreenMapping(4)");
    std::string map;
    int32_t total, fade = 0;
    if (!QVFuncSet::GetStringElement(map, "ReadCmdScreenMapping(2)", 0)) return false;
    if (!QVFuncSet::GetTimeElement(total, "ReadCmdScreenMapping(3)", 1)) return false;
    if (n == 3 && !QVFuncSet::GetTimeElement(fade, "ReadCmdScreenMapping(1)", 2)) return false;
    return QVLayer::ScreenMapping(map, total, fade);
}
