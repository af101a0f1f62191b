// Layer commands: creation, show and hide, alpha, fill and colour key, rotation and moves,
// read-back, depth, pixel effects, the saved copy and release.
//
// Index
//   [SECTION] helpers
//   [SECTION] creation
//   [SECTION] show, hide, alpha and fill
//   [SECTION] rotation, moves and read-back
//   [SECTION] pixel effects
//   [SECTION] saved copy and release
#include <cmath>

#include "engine/display/layer.h"
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

// [SECTION] helpers

const char kUndefined[] = "レイヤー \"%s\" は未定義です\n";
// The last %s is the line that says why, when the loader knew (CauseLine).
const char kBadFile[] =
    "\"%s\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s";
const char kColorRange[] = "色に指定する数値は 0 以上 255 以下でなければなりません\n";
const char kAlphaRange[] = "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n";

// Parameters are numbered from 0 without the command's own name, so the last one sits at index
// Count() - 1.
uint32_t Count() {
    return QVCommand::GetParamCount();
}

// The existing layer named by parameter `index`.
bool LayerOf(const char* tag, uint32_t index, QVLayerHandle& out) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return false;
    // Search both answers whether the layer exists and fills `out`, so a caller may use the handle
    // once this returns true.
    if (!QVLayer::Search(name, out)) {
        ReportErrorAt("LayerOf(1)", kUndefined, name.c_str());
        return false;
    }
    return true;
}

// A new layer name: usable and not taken.
bool NewName(const char* tag, uint32_t index, std::string& out) {
    if (!QVFuncSet::GetStringElement(out, tag, index)) return false;
    // The name is tested for validity before the lookup, so a malformed name gets its own message
    // instead of passing as merely unused.
    if (!IsValidName(out.c_str())) {
        ReportErrorAt("NewLayerName(1)", "\"%s\" は名前に使用できません\n", out.c_str());
        return false;
    }
    // The handle is needed just to call Search; here a successful search is the failure case.
    QVLayerHandle h;
    if (QVLayer::Search(out, h)) {
        ReportErrorAt("NewLayerName(2)", "レイヤー \"%s\" は既に定義されています\n", out.c_str());
        return false;
    }
    return true;
}

bool Depth(const char* tag, uint32_t index, uint32_t& out) {
    return QVFuncSet::GetULongElement(tag, index, out, "深さ");
}

// Reads four consecutive parameters from `first` on, as x, y, w, h. `out` is written after the
// last one has parsed, so a failure part way leaves the caller's rectangle unchanged.
bool FloatRect(const char* tag, uint32_t first, VESKRECT& out) {
    float v[4];
    for (uint32_t k = 0; k < 4; ++k)
        if (!QVFuncSet::GetFloatElement(v[k], tag, first + k)) return false;
    out = VESKRECT{v[0], v[1], v[2], v[3]};
    return true;
}

// The integer counterpart of FloatRect, giving the plain array the QVLayer creation and effect
// calls take. The four fields are copied in order, with no conversion between edges and sizes
// here.
bool IntRect(const char* tag, uint32_t first, int32_t out[4]) {
    QVIntRect r;
    if (!QVFuncSet::GetRECTElement(tag, r, first)) return false;
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
    return true;
}

// An optional time: 0 when the parameter is not given.
bool OptionalTime(const char* tag, uint32_t index, int32_t& out) {
    // Set before the count is looked at, so an omitted time reads as 0, which the effects treat as
    // a change in one step.
    out = 0;
    // The count test must come first: it ends the expression with true before a missing parameter
    // is read. With one parameter given, index 1 is not below the count, so the time stays 0.
    return index >= Count() || QVFuncSet::GetTimeElement(out, tag, index);
}

// The value is read signed so that a negative number can be seen and refused before the cast to
// unsigned. The caller supplies the message because colours and opacity share the 0 to 255 range
// but word the error differently.
bool ColorPart(const char* tag, uint32_t index, uint32_t& out, const char* message) {
    int32_t v;
    if (!QVFuncSet::GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 0 || v > 255) {
        ReportErrorAt("ColorPart(1)", message);
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// Finds the variable a read-back command writes to and refuses a string variable, so callers can
// store a number through `out` without another check. The name is fetched for the error message.
bool NumberVariable(const char* tag, uint32_t index, QVVariable*& out) {
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, tag, out, index)) return false;
    if (!out->IsNumber()) {
        ReportErrorAt("LayerNumberVariable(1)",
                      "文字列型変数 \"%s\" に数値を代入しようとしました\n", name.c_str());
        return false;
    }
    return true;
}

// A command of one parameter, a layer name, that `apply` acts on.
bool OnLayer(const char* tag, void (*apply)(QVTexture&), const char* countTag) {
    // The count is checked first, then the layer, and `apply` runs last. Since `apply` returns
    // nothing, the command succeeds once the layer is found, even if there was nothing to stop.
    if (!ParamCountIs(1, countTag)) return false;
    QVLayerHandle h;
    if (!LayerOf(tag, 0, h)) return false;
    apply(*h->second);
    return true;
}

}  // namespace

// [SECTION] creation

// layer name, depth [, file [, x, y, w, h]] | layer name, depth, width, height
bool ReadCmdLayer() {
    // The count alone picks the form: 2 is an empty layer, 4 an empty layer with a size, 3 an
    // image file and 7 a file with a rectangle.
    uint32_t n = Count();
    if (n != 2 && n != 3 && n != 4 && n != 7) return ReportCountError("ReadCmdLayer(3)");
    std::string name;
    uint32_t depth;
    // Name and depth come first in all the forms and are checked before anything is created, so a
    // rejected command adds no layer.
    if (!NewName("ReadCmdLayer(7)", 0, name)) return false;
    if (!Depth("ReadCmdLayer(8)", 1, depth)) return false;
    QVLayerHandle h;
    if (n == 2 || n == 4) {
        // With two parameters the size stays 0 by 0 and is passed on like that.
        uint32_t width = 0, height = 0;
        if (n == 4) {
            if (!QVFuncSet::GetULongElement("ReadCmdLayer(4)", 2, width, "幅")) return false;
            if (!QVFuncSet::GetULongElement("ReadCmdLayer(5)", 3, height, "高さ")) return false;
        }
        // The null path is what asks CreateFromFile for an empty layer; the size matters in this
        // branch, while the file branch below passes 0, 0.
        if (!QVLayer::CreateFromFile(h, name, nullptr, depth, nullptr, static_cast<int32_t>(width),
                                     static_cast<int32_t>(height))) {
            ReportInternalError("ReadCmdLayer(12) 空レイヤーの作成に失敗\n");
            return false;
        }
        return true;
    }
    // From here n is 3 or 7, the forms that name a file.
    std::string file, full;
    if (!QVFuncSet::GetStringElement(file, "ReadCmdLayer(2)", 2)) return false;
    int32_t rect[4];
    // The array is filled for seven parameters and passed on under the same condition below; with
    // three, a null pointer goes instead, so the unset array is not read.
    if (n == 7 && !IntRect("ReadCmdLayer(1)", 3, rect)) return false;
    // The file name is resolved against the image path, and the full path then serves both the
    // load and the error message.
    if (!QVFuncSet::GetFullPath(full, file.c_str(), QVSystem::GetImagePath().c_str())) return false;
    if (!QVLayer::CreateFromFile(h, name, full.c_str(), depth, n == 7 ? rect : nullptr, 0, 0)) {
        ReportErrorAt("ReadCmdLayer(6)", kBadFile, full.c_str(), CauseLine().c_str());
        return false;
    }
    return true;
}

// rect_layer name, source, depth [, x, y, w, h]
bool ReadCmdRectLayer() {
    uint32_t n = Count();
    if (n != 3 && n != 7) return ReportCountError("ReadCmdRectLayer(5)");
    std::string name;
    QVLayerHandle source, h;
    uint32_t depth;
    // This command takes its rectangle as floats, while copy_layer reads the same parameters as
    // integers.
    VESKRECT rect;
    if (!NewName("ReadCmdRectLayer(2)", 0, name)) return false;
    // The source must already exist, and as the new name must not be taken, a layer cannot be made
    // from itself.
    if (!LayerOf("ReadCmdRectLayer(3)", 1, source)) return false;
    if (!Depth("ReadCmdRectLayer(4)", 2, depth)) return false;
    if (n == 7 && !FloatRect("ReadCmdRectLayer(1)", 3, rect)) return false;
    // A null rectangle means none was given, which is the three-parameter form.
    if (!QVLayer::CreateFromLayerRect(h, name, source, n == 7 ? &rect : nullptr, depth)) {
        ReportInternalError("ReadCmdRectLaeyr(10) 範囲レイヤーの作成に失敗\n");
        return false;
    }
    return true;
}

// copy_layer name, source, depth [, x, y, w, h]
bool ReadCmdCopyLayer() {
    uint32_t n = Count();
    if (n != 3 && n != 7) return ReportCountError("ReadCmdCopyLayer(5)");
    std::string name;
    QVLayerHandle source, h;
    uint32_t depth;
    int32_t rect[4];
    if (!NewName("ReadCmdCopyLayer(2)", 0, name)) return false;
    if (!LayerOf("ReadCmdCopyLayer(3)", 1, source)) return false;
    if (!Depth("ReadCmdCopyLayer(4)", 2, depth)) return false;
    // The rectangle follows name, source and depth, so it starts at index 3 and is read when all
    // seven parameters are there.
    if (n == 7 && !IntRect("ReadCmdCopyLayer(1)", 3, rect)) return false;
    if (!QVLayer::CreateFromLayer(h, name, source, depth, n == 7 ? rect : nullptr)) {
        ReportInternalError("ReadCmdCopyLayer(10) コピーレイヤーの作成に失敗\n");
        return false;
    }
    return true;
}

// screen_copy_layer name, depth
bool ReadCmdScreenCopyLayer() {
    if (!ParamCountIs(2, "ReadCmdScreenCopyLayer(3)")) return false;
    std::string name;
    uint32_t depth;
    QVLayerHandle h;
    if (!NewName("ReadCmdScreenCopyLayer(1)", 0, name)) return false;
    if (!Depth("ReadCmdScreenCopyLayer(2)", 1, depth)) return false;
    if (!QVLayer::CreateFromScreen(h, name, depth)) {
        ReportInternalError("ReadCmdScreenCopyLayer(7) スクリーンコピーレイヤーの作成に失敗\n");
        return false;
    }
    return true;
}

// [SECTION] show, hide, alpha and fill

// layer_show name, place [, time] | layer_show name, x, y, w, h [, time]
bool ReadCmdLayerShow() {
    uint32_t n = Count();
    if (n != 2 && n != 3 && n != 5 && n != 6) return ReportCountError("ReadCmdLayerShow(1)");
    QVLayerHandle h;
    if (!LayerOf("ReadCmdLayerShow(2)", 0, h)) return false;
    QVTexture& t = *h->second;
    const auto& s = QVSystem::State();
    VESKRECT rect;
    int32_t time = 0;
    if (n <= 3) {
        std::string place;
        if (!QVFuncSet::GetStringElement(place, "ReadCmdLayerShow(7)", 1)) return false;
        // The shown size of the picture is what gets placed, and `hh` is the height because `h` is
        // already the handle.
        int32_t w = t.ShownWidth(), hh = t.ShownHeight();
        // The three places differ in x alone; the picture is centred vertically in each. On a
        // screen 600 high, a picture of 400 gets y = 100 and one of 700 gets -50, so it overhangs
        // equally above and below.
        int32_t y = (s.height - hh) >> 1;
        int32_t x;
        if (place == "center") {
            x = (s.width - w) >> 1;
        } else if (place == "left") {
            x = 0;
        } else if (place == "right") {
            x = s.width - w;
        } else {
            ReportErrorAt("ReadCmdLayerShow(3)", "\"%s\" 不明な識別子です\n", place.c_str());
            return false;
        }
        rect = VESKRECT{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                        static_cast<float>(hh)};
        if (!OptionalTime("ReadCmdLayerShow(6)", 2, time)) return false;
    } else {
        if (!FloatRect("ReadCmdLayerShow(5)", 1, rect)) return false;
        // A width or height of 0 or less stands for the picture's own shown size, decided
        // separately for the two, so a script can fix one and leave the other.
        if (rect.w <= 0) rect.w = static_cast<float>(t.ShownWidth());
        if (rect.h <= 0) rect.h = static_cast<float>(t.ShownHeight());
        // The rectangle form has its time at index 5, after the name and four numbers; the place
        // form above has it at index 2.
        if (!OptionalTime("ReadCmdLayerShow(4)", 5, time)) return false;
    }
    // The layer is first touched here, after the parameters have been read, so a bad place or time
    // leaves it as it was.
    t.position = rect;
    // The fade starts from 0 whatever the present alpha is, so showing a layer that is already
    // visible fades it in again.
    QVLayer::MoveAlpha(t, time, 0.0, 255.0);
    return true;
}

// layer_hide name [, time]
bool ReadCmdLayerHide() {
    uint32_t n = Count();
    if (n != 1 && n != 2) return ReportCountError("ReadCmdLayerHide(3)");
    QVLayerHandle h;
    int32_t time;
    if (!LayerOf("ReadCmdLayerHide(2)", 0, h)) return false;
    if (!OptionalTime("ReadCmdLayerHide(1)", 1, time)) return false;
    // Starting from the present alpha lets a hide given in the middle of a fade carry on without a
    // jump. The layer itself is not deleted; layer_release does that.
    QVLayer::MoveAlpha(*h->second, time, h->second->alpha, 0.0);
    return true;
}

// layer_alpha name, alpha [, time]
bool ReadCmdLayerAlpha() {
    uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("ReadCmdLayerAlpha(4)");
    QVLayerHandle h;
    int32_t alpha, time;
    if (!LayerOf("ReadCmdLayerAlpha(2)", 0, h)) return false;
    if (!QVFuncSet::GetLongElement(nullptr, alpha, 1, "ReadCmdLayerAlpha(3)")) return false;
    if (alpha < 0 || alpha > 255) {
        ReportErrorAt("ReadCmdLayerAlpha(5)", kAlphaRange);
        return false;
    }
    if (!OptionalTime("ReadCmdLayerAlpha(1)", 2, time)) return false;
    // The move runs from the present alpha to the new one, and with no time given it is passed a
    // time of 0.
    QVLayer::MoveAlpha(*h->second, time, h->second->alpha, alpha);
    return true;
}

// layer_color_fill name, red, green, blue [, alpha] [, x, y, w, h]
bool ReadCmdLayerColorFill() {
    // The count tells which optional parts are there: 4 has neither, 5 has alpha, 8 has the
    // rectangle and 9 has both.
    uint32_t n = Count();
    if (n != 4 && n != 5 && n != 8 && n != 9) return ReportCountError("ReadCmdLayerColorFill(4)");
    QVLayerHandle h;
    // Alpha starts at 255, so a fill without that parameter is opaque.
    uint32_t red, green, blue, alpha = 255;
    if (!LayerOf("ReadCmdLayerColorFill(5)", 0, h)) return false;
    if (!ColorPart("ReadCmdLayerColorFill(6)", 1, red, kColorRange)) return false;
    if (!ColorPart("ReadCmdLayerColorFill(7)", 2, green, kColorRange)) return false;
    if (!ColorPart("ReadCmdLayerColorFill(8)", 3, blue, kColorRange)) return false;
    bool withAlpha = n == 5 || n == 9;
    if (withAlpha && !ColorPart(n == 5 ? "ReadCmdLayerColorFill(3)" : "ReadCmdLayerColorFill(1)", 4,
                                alpha, kAlphaRange))
        return false;
    int32_t rect[4];
    bool withRect = n >= 8;
    // The rectangle moves up by one place when alpha is given: it starts at index 5 with nine
    // parameters and at index 4 with eight.
    if (withRect && !IntRect("ReadCmdLayerColorFill(2)", withAlpha ? 5 : 4, rect)) return false;
    // The 0 to 255 checks keep the parts from spilling into each other's byte. Alpha 255 with 255,
    // 128, 0 packs to 0xFFFF8000.
    uint32_t argb = alpha << 24 | red << 16 | green << 8 | blue;
    return QVLayer::ColorFill(h, withRect ? rect : nullptr, argb, true);
}

// layer_color_key red, green, blue
bool ReadCmdLayerColorKey() {
    if (!ParamCountIs(3, "ReadCmdLayerColorKey(4)")) return false;
    // The parts are collected first and stored together, so a bad green or blue leaves the
    // previous key whole.
    uint32_t c[3];
    static const char* const kTags[] = {"ReadCmdLayerColorKey(1)", "ReadCmdLayerColorKey(2)",
                                        "ReadCmdLayerColorKey(3)"};
    for (uint32_t k = 0; k < 3; ++k)
        if (!ColorPart(kTags[k], k, c[k], kColorRange)) return false;
    // The key lives in the shared layer state, not in one layer, which is why the command takes no
    // layer name. The top byte stays 0: 0, 255, 0 gives 0x0000FF00.
    QVLayer::State().colorKey = c[0] << 16 | c[1] << 8 | c[2];
    return true;
}

// [SECTION] rotation, moves and read-back

namespace {

// Body of both rotate commands, which differ just in the flag handed to Rotate. The degrees may be
// negative and are not limited to one turn here.
bool RotateCommand(bool loop) {
    uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("LayerOLRotate(4)");
    QVLayerHandle h;
    int32_t degrees, time;
    if (!LayerOf("LayerOLRotate(2)", 0, h)) return false;
    if (!QVFuncSet::GetLongElement(nullptr, degrees, 1, "LayerOLRotate(3)")) return false;
    if (!OptionalTime("LayerOLRotate(1)", 2, time)) return false;
    QVLayer::Rotate(h, degrees, time, loop);
    return true;
}

// Shared by the position and cut moves: both take a name, four floats and an optional time at
// index 5. `move` says which rectangle is animated, and the tags let errors point at the command
// that was called.
bool MoveRectCommand(const char* nameTag, const char* rectTag, const char* timeTag,
                     void (*move)(QVLayerHandle, int32_t, const VESKRECT&), const char* countTag) {
    uint32_t n = Count();
    if (n != 5 && n != 6) return ReportCountError(countTag);
    QVLayerHandle h;
    VESKRECT rect;
    int32_t time;
    if (!LayerOf(nameTag, 0, h)) return false;
    if (!FloatRect(rectTag, 1, rect)) return false;
    if (!OptionalTime(timeTag, 5, time)) return false;
    move(h, time, rect);
    return true;
}

}  // namespace

// layer_rotate name, degrees [, time]
bool ReadCmdLayerRotate() {
    return RotateCommand(false);
}

// layer_loop_rotate name, degrees [, time]
bool ReadCmdLayerLoopRotate() {
    return RotateCommand(true);
}

// layer_stop_rotate name
bool ReadCmdLayerStopRotate() {
    // Dropping the rotation state leaves the angle member alone, so the layer stays turned as far
    // as it had got. Stopping a layer that is not rotating also succeeds.
    return OnLayer(
        "ReadCmdLayerStopRotate(1)", [](QVTexture& t) { t.rotate.reset(); },
        "ReadCmdLayerStopRotate(2)");
}

// layer_move_position name, x, y, w, h [, time]
bool ReadCmdLayerMovePosition() {
    return MoveRectCommand("ReadCmdLayerMovePosition(2)", "ReadCmdLayerMovePosition(3)",
                           "ReadCmdLayerMovePosition(1)", QVLayer::MovePosition,
                           "ReadCmdLayerMovePosition(4)");
}

// layer_stop_position name
bool ReadCmdLayerStopPosition() {
    // As with rotation, just the running move is dropped; the position keeps the value it last had
    // and does not jump to the target.
    return OnLayer(
        "ReadCmdLayerStopPosition(1)", [](QVTexture& t) { t.positionMove.reset(); },
        "ReadCmdLayerStopPosition(2)");
}

// layer_move_cut name, x, y, w, h [, time]
bool ReadCmdLayerMoveCut() {
    return MoveRectCommand("ReadCmdLayerMoveCut(2)", "ReadCmdLayerMoveCut(3)",
                           "ReadCmdLayerMoveCut(1)", QVLayer::MoveCut, "ReadCmdLayerMoveCut(4)");
}

// layer_stop_cut name
bool ReadCmdLayerStopCut() {
    // The cut rectangle likewise stays as the move left it.
    return OnLayer(
        "ReadCmdLayerStopCut(1)", [](QVTexture& t) { t.cutMove.reset(); },
        "ReadCmdLayerStopCut(2)");
}

// layer_get_position_x variable, name (and _y, _w, _h, the four layer_get_cut_ ones): `which`
// 0 to 3 the position, 4 to 7 the cut rectangle.
bool LayerGetPosition(uint32_t which) {
    // Common body of the eight read-back commands below. The variable comes first and the layer
    // second, the reverse of the commands that change a layer.
    if (!ParamCountIs(2, "LayerGetPosition(3)")) return false;
    QVVariable* v;
    QVLayerHandle h;
    if (!NumberVariable("LayerGetPosition(1)", 0, v)) return false;
    if (!LayerOf("LayerGetPosition(2)", 1, h)) return false;
    if (which > 7) {
        ReportInternalError("LayerGetPosition(7) 不明な取得種別\n");
        return false;
    }
    // `which` holds two choices: below 4 or not picks the rectangle, and the remainder by 4 picks
    // the part. For 6 that is the cut rectangle and index 2, its width.
    const VESKRECT& r = which < 4 ? h->second->position : h->second->cut;
    const float parts[4] = {r.x, r.y, r.w, r.h};
    QVVariable::SetValue(v, "", parts[which % 4]);
    return true;
}

bool ReadCmdLayerGetPositionX() {
    return LayerGetPosition(0);
}
bool ReadCmdLayerGetPositionY() {
    return LayerGetPosition(1);
}
bool ReadCmdLayerGetPositionW() {
    return LayerGetPosition(2);
}
bool ReadCmdLayerGetPositionH() {
    return LayerGetPosition(3);
}
bool ReadCmdLayerGetCutX() {
    return LayerGetPosition(4);
}
bool ReadCmdLayerGetCutY() {
    return LayerGetPosition(5);
}
bool ReadCmdLayerGetCutW() {
    return LayerGetPosition(6);
}
bool ReadCmdLayerGetCutH() {
    return LayerGetPosition(7);
}

// layer_get_angle variable, name : whole degrees, 0 to 359 (negative for a negative angle).
bool ReadCmdLayerGetAngle() {
    if (!ParamCountIs(2, "ReadCmdLayerGetAngle(3)")) return false;
    QVVariable* v;
    QVLayerHandle h;
    if (!NumberVariable("ReadCmdLayerGetAngle(1)", 0, v)) return false;
    if (!LayerOf("ReadCmdLayerGetAngle(2)", 1, h)) return false;
    // Rounded: a whole-degree turn is stored a fraction of a unit short (90 is 16383.75 units,
    // kept as 16383), and cutting the fraction off would give 89 back.
    double units = h->second->angle;
    // The remainder is taken after rounding, so a value that rounds up to 360 comes back as 0:
    // 65535 units give 360, then 0. The remainder keeps its sign, so -16383 units give -90.
    int32_t degrees = static_cast<int32_t>(std::lround(units * (360.0 / 65535.0))) % 360;
    QVVariable::SetValue(v, "", degrees);
    return true;
}

// layer_change_depth name, depth
bool ReadCmdLayerChangeDepth() {
    if (!ParamCountIs(2, "ReadCmdLayerChangeDepth(3)")) return false;
    QVLayerHandle h;
    uint32_t depth;
    if (!LayerOf("ReadCmdLayerChangeDepth(1)", 0, h)) return false;
    if (!Depth("ReadCmdLayerChangeDepth(2)", 1, depth)) return false;
    // The result of SetDepth becomes the result of the command, with no message added here.
    return QVLayer::SetDepth(h, depth);
}

// [SECTION] pixel effects

namespace {

// The arguments must be given as the label, then an int, to match %s and %i.
const char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";

// An integer parameter of at least `least`, else the minimum error with `label`.
bool AtLeast(const char* tag, uint32_t index, int32_t least, const char* label, int32_t& out) {
    // `out` may already hold the refused value when this returns false, so callers must stop at
    // once. With `least` 1, a 0 is refused and a 1 accepted.
    if (!QVFuncSet::GetLongElement(nullptr, out, index, tag)) return false;
    if (out < least) {
        ReportErrorAt("AtLeast(1)", kMinimum, label, least);
        return false;
    }
    return true;
}

// A command of one parameter, the layer that `stop` acts on.
bool StopCommand(const char* tag, bool (*stop)(QVLayerHandle), const char* countTag) {
    // Unlike OnLayer, this passes the handle and returns what `stop` returns. The mosaic, blur and
    // mapping stops give a warning when nothing is running but still return true, so the script
    // goes on.
    if (!ParamCountIs(1, countTag)) return false;
    QVLayerHandle h;
    if (!LayerOf(tag, 0, h)) return false;
    return stop(h);
}

// layer_horizontal_quake, layer_vertical_quake, layer_random_quake:
//   name, amplitude, time | name, amplitude, end amplitude, passes, time
bool QuakeCommand(uint8_t kind) {
    // Three parameters start a quake without a set number of passes; five add an end amplitude and
    // a pass count.
    uint32_t n = Count();
    if (n != 3 && n != 5) return ReportCountError("LayerHVRQuake(3)");
    QVLayerHandle h;
    float amplitude, end = 0.0f;
    int32_t passes = 0, time;
    if (!LayerOf("LayerHVRQuake(7)", 0, h)) return false;
    if (!QVFuncSet::GetFloatElement(amplitude, "LayerHVRQuake(8)", 1)) return false;
    if (n == 5) {
        if (!QVFuncSet::GetFloatElement(end, "LayerHVRQuake(1)", 2)) return false;
        // Zero is allowed as the end amplitude, so the shaking can die away completely.
        if (end < 0.0f) {
            ReportErrorAt("LayerHVRQuake(4)", kMinimum, "最小揺れサイズ", 0);
            return false;
        }
        if (!AtLeast("LayerHVRQuake(2)", 3, 1, "振動回数", passes)) return false;
    }
    // Time is the last parameter in both forms, hence n - 1: index 2 of three or index 4 of five.
    if (!QVFuncSet::GetTimeElement(time, "LayerHVRQuake(5)", n - 1)) return false;
    // This comes after the parameters are read, so a faulty command is still reported with effects
    // switched off; a correct one succeeds without starting a quake.
    if (QVSystem::State().effectsOff) return true;
    // The pass count was checked to be at least 1, so the cast keeps its value; the short form
    // passes kEndlessQuake in its place.
    h->second->StartQuake(time, amplitude, end,
                          n == 5 ? static_cast<uint32_t>(passes) : kEndlessQuake, kind);
    return true;
}

}  // namespace

// layer_alpha_mask name, mask : the mask is a layer, else an image file under the image path.
bool ReadCmdLayerAlphaMask() {
    if (!ParamCountIs(2, "ReadCmdLayerAlphaMask(3)")) return false;
    QVLayerHandle h, mask;
    std::string name;
    if (!LayerOf("ReadCmdLayerAlphaMask(1)", 0, h)) return false;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdLayerAlphaMask(2)", 1)) return false;
    // Layers are looked up first, so a layer name wins over an image file of the same name. In
    // this branch the mask is the layer's picture and no path is passed.
    if (QVLayer::Search(name, mask)) {
        if (!QVLayer::SetAlphaMask(h, mask, "")) {
            ReportErrorAt("ReadCmdLayerAlphaMask(5)", kBadFile, name.c_str(), CauseLine().c_str());
            return false;
        }
        return true;
    }
    std::string full;
    if (!QVFuncSet::GetFullPath(full, name.c_str(), QVSystem::GetImagePath().c_str())) return false;
    // End() stands for no mask layer and makes SetAlphaMask load the file. The full path is passed
    // because it is also what goes into the layer history.
    if (!QVLayer::SetAlphaMask(h, QVLayer::End(), full)) {
        ReportErrorAt("ReadCmdLayerAlphaMask(6)", kBadFile, full.c_str(), CauseLine().c_str());
        return false;
    }
    return true;
}

// layer_color_reverse name, time | name, x, y, w, h [, time]
bool ReadCmdLayerColorReverse() {
    uint32_t n = Count();
    if (n != 2 && n != 5 && n != 6) return ReportCountError("ReadCmdLayerColorReverse(4)");
    QVLayerHandle h;
    int32_t rect[4], time = 0;
    if (!LayerOf("ReadCmdLayerColorReverse(5)", 0, h)) return false;
    // Two parameters reverse the whole layer and must include a time; with a rectangle the time is
    // optional and follows it at index 5.
    if (n == 2) {
        if (!QVFuncSet::GetTimeElement(time, "ReadCmdLayerColorReverse(3)", 1)) return false;
    } else {
        if (!IntRect("ReadCmdLayerColorReverse(2)", 1, rect)) return false;
        if (!OptionalTime("ReadCmdLayerColorReverse(1)", 5, time)) return false;
    }
    // A null rectangle means the whole layer; `rect` is unset in that form and must not be passed.
    return QVLayer::ColorReverse(h, n == 2 ? nullptr : rect, time);
}

// layer_mosaic name, x, y, w, h, block width, block height [, time]
bool ReadCmdLayerMosaic() {
    uint32_t n = Count();
    if (n != 7 && n != 8) return ReportCountError("ReadCmdLayerMosaic(6)");
    QVLayerHandle h;
    int32_t rect[4], bw, bh, time;
    const char* label = "最終的なブロック高さまたは幅";
    if (!LayerOf("ReadCmdLayerMosaic(2)", 0, h)) return false;
    if (!IntRect("ReadCmdLayerMosaic(3)", 1, rect)) return false;
    // Both block sizes must be at least 1, since the mosaic grows from single pixels up to them.
    if (!AtLeast("ReadCmdLayerMosaic(4)", 5, 1, label, bw)) return false;
    if (!AtLeast("ReadCmdLayerMosaic(5)", 6, 1, label, bh)) return false;
    if (!OptionalTime("ReadCmdLayerMosaic(1)", 7, time)) return false;
    // The time becomes a per-frame step. At 60 frames a second, 500 ms is 30 frames, so a block
    // width of 16 grows by about 0.53 a frame; 10 ms is less than one frame and gives the full
    // size in one step.
    return QVLayer::StartMosaic(h, rect, bw, bh, time);
}

// layer_stop_mosaic name
bool ReadCmdLayerStopMosaic() {
    return StopCommand("ReadCmdLayerStopMosaic(1)", QVLayer::StopMosaic,
                       "ReadCmdLayerStopMosaic(2)");
}

// layer_blur name, x, y, w, h, strength [, time]
bool ReadCmdLayerBlur() {
    uint32_t n = Count();
    if (n != 6 && n != 7) return ReportCountError("ReadCmdLayerBlur(5)");
    QVLayerHandle h;
    int32_t rect[4], strength, time;
    if (!LayerOf("ReadCmdLayerBlur(2)", 0, h)) return false;
    if (!IntRect("ReadCmdLayerBlur(3)", 1, rect)) return false;
    // Strength has the same minimum of 1 as the mosaic blocks, because the blur also starts from
    // 1.
    if (!AtLeast("ReadCmdLayerBlur(4)", 5, 1, "最終的なサイズ", strength)) return false;
    if (!OptionalTime("ReadCmdLayerBlur(1)", 6, time)) return false;
    // Strength is split into frames like the mosaic size: without a time, a strength of 10 is one
    // step of 10.
    return QVLayer::StartBlur(h, rect, strength, time);
}

// layer_stop_blur name
bool ReadCmdLayerStopBlur() {
    return StopCommand("ReadCmdLayerStopBlur(1)", QVLayer::StopBlur, "ReadCmdLayerStopBlur(2)");
}

// layer_horizontal_quake name, amplitude [, end amplitude, passes], time
bool ReadCmdLayerHorizontalQuake() {
    return QuakeCommand(kQuakeHorizontal);
}

// layer_vertical_quake name, amplitude [, end amplitude, passes], time
bool ReadCmdLayerVerticalQuake() {
    return QuakeCommand(kQuakeVertical);
}

// layer_random_quake name, amplitude [, end amplitude, passes], time
bool ReadCmdLayerRandomQuake() {
    return QuakeCommand(kQuakeRandom);
}

// layer_stop_quake name
bool ReadCmdLayerStopQuake() {
    // This ends the quake through the texture's EndQuake instead of resetting a member directly,
    // and gives no warning when no quake is running.
    return OnLayer(
        "ReadCmdLayerStopQuake(1)", [](QVTexture& t) { t.EndQuake(); }, "ReadCmdLayerStopQuake(2)");
}

// layer_mapping name, mapping picture, x, y, w, h, total time [, fade time]
bool ReadCmdLayerMapping() {
    uint32_t n = Count();
    if (n != 7 && n != 8) return ReportCountError("ReadCmdLayerMapping(6)");
    QVLayerHandle h;
    std::string map;
    int32_t rect[4], total, fade;
    if (!LayerOf("ReadCmdLayerMapping(2)", 0, h)) return false;
    // The name is passed on unresolved: StartMappingSub looks for a layer of that name first and
    // otherwise takes an image file under the image path.
    if (!QVFuncSet::GetStringElement(map, "ReadCmdLayerMapping(3)", 1)) return false;
    if (!IntRect("ReadCmdLayerMapping(4)", 2, rect)) return false;
    if (!QVFuncSet::GetTimeElement(total, "ReadCmdLayerMapping(5)", 6)) return false;
    if (!OptionalTime("ReadCmdLayerMapping(1)", 7, fade)) return false;
    // The fade is part of the total, not added to it. With 1000 and 250 the level rises over 750
    // ms, which at 60 frames a second is 45 frames of about 5.67. A fade as long as the total or
    // longer leaves no time for that, and the level rises in one step.
    return QVLayer::StartMappingSub(h, map, rect, total, fade);
}

// layer_stop_mapping name
bool ReadCmdLayerStopMapping() {
    return StopCommand("ReadCmdLayerStopMapping(1)", QVLayer::StopMapping,
                       "ReadCmdLayerStopMapping(2)");
}

// [SECTION] saved copy and release

// layer_save name
bool ReadCmdLayerSave() {
    if (!ParamCountIs(1, "ReadCmdLayerSave(2)")) return false;
    QVLayerHandle h;
    if (!LayerOf("ReadCmdLayerSave(1)", 0, h)) return false;
    // A failed backup fails the command; no message is added here.
    return QVLayer::Backup(h, true);
}

// layer_reset name
bool ReadCmdLayerReset() {
    if (!ParamCountIs(1, "ReadCmdLayerReset(2)")) return false;
    QVLayerHandle h;
    if (!LayerOf("ReadCmdLayerReset(1)", 0, h)) return false;
    // Restore works on the layer in place, so its name must still exist; a layer that was released
    // cannot be brought back with this command.
    return QVLayer::Restore(h);
}

// layer_release name, ... : in order; the first unknown name ends the command.
bool ReadCmdLayerRelease() {
    if (!ParamCountAtLeast(1, "ReadCmdLayerRelease(1)")) return false;
    // Names are looked up one at a time, right before each deletion, not checked in advance. If
    // the third of four is unknown, the first two are already gone and the fourth is left alone.
    for (uint32_t i = 0; i < Count(); ++i) {
        QVLayerHandle h;
        if (!LayerOf("ReadCmdLayerRelease(2)", i, h)) return false;
        QVLayer::Delete(h, false, true);
    }
    return true;
}
