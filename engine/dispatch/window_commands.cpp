// System and window commands beside the frame-driver ones: window size, mode, title and
// position, base paths, activity, clear colour, aliases, the cursor and pointer image, message
// boxes, screenshots, `void` blocks, `reset` and the task-tray icon.
//
// Index
//   [SECTION] helpers
//   [SECTION] start-up and configuration
//   [SECTION] window
//   [SECTION] mouse
//   [SECTION] message boxes and screenshots
//   [SECTION] blocks and reset
//   [SECTION] task tray
#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/menu.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "shared/text_utils.h"
#ifdef QV_RELEASE
#include "engine/release/object_pack.h"
#endif

namespace {

// [SECTION] helpers

const char kUnknownIdentifier[] = "\"%s\" 不明な識別子です\n";
const char kMainPhase[] = "\"%s\" メイン処理中には使用できないコマンドです\n";
constexpr int kShowMinimize = 6;

QVSystemState& S() {
    return QVSystem::State();
}

// A number variable of parameter `index`.
bool GetNumberVariable(const char* tag, uint32_t index, QVVariable*& out) {
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, tag, out, index)) return false;
    if (!out->IsNumber()) {
        ReportErrorAt("GetNumberVariable(1)", "文字列型変数 \"%s\" に数値を代入しようとしました\n",
                      name.c_str());
        return false;
    }
    return true;
}

// A string parameter looked up in a keyword table.
template <typename T, size_t N>
bool GetKeyword(const std::pair<const char*, T> (&rows)[N], const char* tag, uint32_t index,
                T& out) {
    std::string text;
    if (!QVFuncSet::GetStringElement(text, tag, index)) return false;
    for (const auto& [name, value] : rows) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    ReportErrorAt("GetKeyword(1)", kUnknownIdentifier, text.c_str());
    return false;
}

// A command without parameters that sets one flag.
bool SetFlag(bool& flag, bool value, const char* releaseTag) {
    if (!ParamCountIs(0, releaseTag)) return false;
    flag = value;
    return true;
}

// A path command: the parameter's text replaces one base path as it is, unless `accept` (which
// may rewrite it) refuses it.
bool SetPath(void (*set)(const std::string&), bool (*accept)(std::string&) = nullptr) {
    if (!ParamCountIs(1, "SetFilePath(2)")) return false;
    std::string path;
    if (!QVFuncSet::GetStringElement(path, "SetFilePath(1)", 0)) return false;
    if (accept && !accept(path)) {
        ReportError("SetFilePath(3)\n");
        return false;
    }
    set(path);
    return true;
}

// A tool tip of 64 bytes or more is cut to 63 with a warning.
std::string CutToolTip(std::string tip) {
    if (tip.size() >= 64) {
        ReportWarning(
            "ツールチップに設定できる文字数 ( 半角 63 文字 ) を超えているため、63 "
            "文字目以降を削除します\n");
        tip.resize(63);
    }
    return tip;
}

}  // namespace

// [SECTION] start-up and configuration

// window_size width, height : only before create_window.
bool ReadCmdSetWindowSize() {
    if (!ParamCountIs(2, "ReadCmdSetWindowSize(1)")) return false;
    if (!S().preMain) {
        ReportErrorAt("ReadCmdSetWindowSize(5)", kMainPhase, "window_size");
        return false;
    }
    uint32_t width, height;
    if (!QVFuncSet::GetULongElement("ReadCmdSetWindowSize(2)", 0, width, "幅")) return false;
    if (!QVFuncSet::GetULongElement("ReadCmdSetWindowSize(3)", 1, height, "高さ")) return false;
    S().width = static_cast<int32_t>(width);
    S().height = static_cast<int32_t>(height);
    return true;
}

// permit_multi_boot : a second copy of the title may run.
bool ReadCmdPermitMultiBoot() {
    if (!ParamCountIs(0, "ReadCmdPermitMultiBoot(1)")) return false;
    Vesk::EnableMultiBoot();
    return true;
}

// image_path path (and the four other path commands)
bool ReadCmdImagePath() {
    return SetPath(QVSystem::SetImagePath);
}
bool ReadCmdSoundPath() {
    return SetPath(QVSystem::SetSoundPath);
}
bool ReadCmdMoviePath() {
    return SetPath(QVSystem::SetMoviePath);
}
// The release engine's saves stay in the title's folder: save_path may not lead out of it.
bool ReadCmdSavePath() {
#ifdef QV_RELEASE
    return SetPath(QVSystem::SetSavePath, MakeBaseRelative);
#else
    return SetPath(QVSystem::SetSavePath);
#endif
}
bool ReadCmdScriptPath() {
    return SetPath(QVSystem::SetScriptPath);
}

// full_active : frames run while the window is inactive.
bool ReadCmdFullActive() {
    return SetFlag(S().fullActive, true, "ReadCmdFullActive(1)");
}
// focus_active : frames stop while the window is inactive.
bool ReadCmdFocusActive() {
    return SetFlag(S().fullActive, false, "ReadCmdFocusActive(1)");
}

// new_command alias, keyword : only before create_window.
bool ReadCmdNewCommand() {
    if (!ParamCountIs(2, "ReadCmdNewCommand(3)")) return false;
    if (!S().preMain) {
        ReportErrorAt("ReadCmdNewCommand(5)", kMainPhase, "new_command");
        return false;
    }
    std::string alias, keyword;
    if (!QVFuncSet::GetStringElement(alias, "ReadCmdNewCommand(1)", 0)) return false;
    if (!QVFuncSet::GetStringElement(keyword, "ReadCmdNewCommand(2)", 1)) return false;
    if (!IsValidName(alias.c_str())) {
        ReportErrorAt("ReadCmdNewCommand(6)", "\"%s\" は名前に使用できません\n", alias.c_str());
        return false;
    }
#ifndef QV_RELEASE
    return NewCommand(keyword, alias);
#else
    return true;
#endif
}

// get_fps variable : the frames counted in the last second.
bool ReadCmdGetFPS() {
    if (!ParamCountIs(1, "ReadCmdGetFPS(2)")) return false;
    QVVariable* v;
    if (!GetNumberVariable("ReadCmdGetFPS(1)", 0, v)) return false;
    *v->Number() = Vesk::GetFPS();
    return true;
}

// screen_clear_color red, green, blue : the colour of the draw step's clear.
bool ReadCmdScreenClearColor() {
    if (!ParamCountIs(3, "ReadCmdScreenClearColor(4)")) return false;
    static const char* const kTags[] = {"ReadCmdScreenClearColor(1)", "ReadCmdScreenClearColor(2)",
                                        "ReadCmdScreenClearColor(3)"};
    uint32_t rgb[3];
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetColorElement(kTags[i], i, rgb[i],
                                        "色に指定する数値は 0 以上 255 以下でなければなりません\n"))
            return false;
    for (int i = 0; i < 3; ++i) S().clearColor[i] = static_cast<uint8_t>(rgb[i]);
    return true;
}

// [SECTION] window

// window_mode "window" | "full_screen"
bool ReadCmdWindowMode() {
    if (!ParamCountIs(1, "ReadCmdWindowMode(2)")) return false;
    static const std::pair<const char*, int32_t> kModes[] = {{"window", 0}, {"full_screen", 2}};
    int32_t mode;
    if (!GetKeyword(kModes, "ReadCmdWindowMode(1)", 0, mode)) return false;
    QVSystem::SetWindowMode(mode);
    return true;
}

// window_title title
bool ReadCmdWindowTitle() {
    if (!ParamCountIs(1, "ReadCmdWindowTitle(2)")) return false;
    std::string title;
    if (!QVFuncSet::GetStringElement(title, "ReadCmdWindowTitle(1)", 0)) return false;
    Vesk::SetTitle(title.c_str());
    S().title = title;
    return true;
}

// get_window_position x, y : the window's left and top (the stored position before it exists).
bool ReadCmdGetWindowPosition() {
    if (!ParamCountIs(2, "ReadCmdGetWindowPosition(3)")) return false;
    QVVariable *vx, *vy;
    if (!GetNumberVariable("ReadCmdGetWindowPosition(1)", 0, vx)) return false;
    if (!GetNumberVariable("ReadCmdGetWindowPosition(2)", 1, vy)) return false;
    int32_t x, y, right, bottom;
    QVSystem::GetWindowPosition(x, y, right, bottom);
    *vx->Number() = x;
    *vy->Number() = y;
    return true;
}

namespace {

// Moves the window (windowed mode only) keeping the other coordinate, and stores both.
bool MoveWindowTo(const char* tag, bool horizontal, const char* countTag) {
    if (!ParamCountIs(1, countTag)) return false;
    int32_t v;
    if (!QVFuncSet::GetLongElement(nullptr, v, 0, tag)) return false;
    int32_t x, y, right, bottom;
    QVSystem::GetWindowPosition(x, y, right, bottom);
    (horizontal ? x : y) = v;
    Vesk::SetWindowPosition(x, y);
    S().windowX = x;
    S().windowY = y;
    return true;
}

}  // namespace

// set_window_position_x x
bool ReadCmdSetWindowPositionX() {
    return MoveWindowTo("ReadCmdSetWindowPositionX(1)", true, "ReadCmdSetWindowPositionX(2)");
}
// set_window_position_y y
bool ReadCmdSetWindowPositionY() {
    return MoveWindowTo("ReadCmdSetWindowPositionY(1)", false, "ReadCmdSetWindowPositionY(2)");
}

namespace {

// Shows, hides or minimises the window.
bool ShowWindowAs(int command) {
    if (!ParamCountIs(0, "ShowWindowAs(1)")) return false;
    if (S().window) win::ShowWindow(S().window, command);
    if (command != kShowMinimize) S().windowShown = command != win::SW_HIDE;
    return true;
}

}  // namespace

// window_minimize
bool ReadCmdWindowMinimize() {
    return ShowWindowAs(kShowMinimize);
}
// window_show
bool ReadCmdWindowShow() {
    return ShowWindowAs(win::SW_SHOW);
}
// window_hide
bool ReadCmdWindowHide() {
    return ShowWindowAs(win::SW_HIDE);
}

// window_flash count, interval : the desktops we run on have no task-bar flashing, so the
// parameters are checked and nothing else happens.
bool ReadCmdWindowFlash() {
    if (!ParamCountIs(2, "ReadCmdWindowFlash(3)")) return false;
    uint32_t count, interval;
    return QVFuncSet::GetULongElement("ReadCmdWindowFlash(1)", 0, count, "回数") &&
           QVFuncSet::GetULongElement("ReadCmdWindowFlash(2)", 1, interval, "間隔");
}

// valid_effect : effects run.
bool ReadCmdValidEffect() {
    return SetFlag(S().effectsOff, false, "ReadCmdValidEffect(1)");
}
// invalid_effect : effects jump to their end state.
bool ReadCmdInvalidEffect() {
    return SetFlag(S().effectsOff, true, "ReadCmdInvalidEffect(1)");
}
// start_screen_update : the draw step runs.
bool ReadCmdStartScreenUpdate() {
    return SetFlag(S().screenUpdate, true, "ReadCmdStartScreenUpdate(1)");
}
// stop_screen_update : the last picture stays.
bool ReadCmdStopScreenUpdate() {
    return SetFlag(S().screenUpdate, false, "ReadCmdStopScreenUpdate(1)");
}

// [SECTION] mouse

// mouse_show
bool ReadCmdMouseShow() {
    if (!ParamCountIs(0, "ReadCmdMouseShow(1)")) return false;
    QVSystem::ShowSystemCursor(true);
    return true;
}

// mouse_hide
bool ReadCmdMouseHide() {
    if (!ParamCountIs(0, "ReadCmdMouseHide(1)")) return false;
    QVSystem::ShowSystemCursor(false);
    return true;
}

// set_mouse_pointer layer-or-animation
bool ReadCmdSetMousePointer() {
    if (!ParamCountIs(1, "ReadCmdSetMousePointer(2)")) return false;
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdSetMousePointer(1)", 0)) return false;
    return QVSystem::SetMousePointer(name);
}

// reset_mouse_pointer
bool ReadCmdResetMousePointer() {
    if (!ParamCountIs(0, "ReadCmdResetMousePointer(1)")) return false;
    QVSystem::ResetMousePointer(nullptr, false);
    return true;
}

// mouse_pointer_offset x, y
bool ReadCmdMousePointerOffset() {
    if (!ParamCountIs(2, "ReadCmdMousePointerOffset(3)")) return false;
    int32_t x, y;
    if (!QVFuncSet::GetLongElement(nullptr, x, 0, "ReadCmdMousePointerOffset(1)")) return false;
    if (!QVFuncSet::GetLongElement(nullptr, y, 1, "ReadCmdMousePointerOffset(2)")) return false;
    S().pointerOffsetX = x;
    S().pointerOffsetY = y;
    return true;
}

// [SECTION] message boxes and screenshots

namespace {

struct BoxTags {
    const char *caption, *message, *values, *buttons, *icon;
};

// Shows the box of parameters 0 .. end-1: caption, message, its embedded values, then an
// optional buttons keyword and an optional icon keyword. The caption and the message are shown
// as they are. False after a report; otherwise the answer.
bool ShowBox(const BoxTags& tags, uint32_t end, int& answer) {
    static const std::pair<const char*, uint32_t> kButtons[] = {
        {"OK", win::MB_OK},
        {"OK_CANCEL", win::MB_OKCANCEL},
        {"ABORT_RETRY_IGNORE", win::MB_ABORTRETRYIGNORE},
        {"YES_NO_CANCEL", win::MB_YESNOCANCEL},
        {"YES_NO", win::MB_YESNO},
        {"RETRY_CANCEL", win::MB_RETRYCANCEL}};
    static const std::pair<const char*, uint32_t> kIcons[] = {{"ERROR", win::MB_ICONERROR},
                                                              {"WARNING", win::MB_ICONWARNING},
                                                              {"QUESTION", win::MB_ICONQUESTION},
                                                              {"INFO", win::MB_ICONINFORMATION},
                                                              {"NOICON", 0}};
    std::string caption, message;
    if (!QVFuncSet::GetStringElement(caption, tags.caption, 0)) return false;
    if (!QVFuncSet::GetStringElement(message, tags.message, 1)) return false;
    uint32_t index = 2;
    if (!QVFuncSet::SetTextParam(message, index, tags.values)) return false;
    uint32_t buttons = win::MB_OK, icon = 0;
    if (index < end && !GetKeyword(kButtons, tags.buttons, index++, buttons)) return false;
    if (index < end && !GetKeyword(kIcons, tags.icon, index++, icon)) return false;
    if (index < end) return ParamCountIs(index, "ShowBox(1)");
    answer = Vesk::MsgBox(buttons | icon, caption.c_str(), "%s", message.c_str());
    return true;
}

}  // namespace

// message_box caption, message, values..., [buttons, [icon]]
bool ReadCmdMessageBox() {
    if (!ParamCountAtLeast(2, "NVMessageBox(1)")) return false;
    int answer;
    return ShowBox({"NVMessageBox(2)", "NVMessageBox(3)", "NVMessageBox(4)", "NVMessageBox(6)",
                    "NVMessageBox(5)"},
                   QVCommand::GetParamCount(), answer);
}

// vmessage_box caption, message, values..., [buttons, [icon]], variable : the answer is stored
// as a number and a text at once.
bool ReadCmdVMessageBox() {
    if (!ParamCountAtLeast(3, "NVMessageBox(7)")) return false;
    uint32_t last = QVCommand::GetParamCount() - 1;
    QVVariable* variable = nullptr;
    if (!QVFuncSet::GetVariableElement(nullptr, "NVMessageBox(15)", variable, last)) return false;
    // The variable is no value of the message: the list ends before it while the box is read.
    --QVCommand::State().params.end;
    int answer = 0;
    bool shown = ShowBox({"NVMessageBox(9)", "NVMessageBox(10)", "NVMessageBox(11)",
                          "NVMessageBox(13)", "NVMessageBox(12)"},
                         last, answer);
    ++QVCommand::State().params.end;
    if (!shown) return false;
    // Retry takes 4, the number between No and Abort.
    static const struct {
        int answer;
        double number;
        const char* text;
    } kAnswers[] = {{win::IDOK, 0, "OK"},        {win::IDCANCEL, 1, "CANCEL"},
                    {win::IDYES, 2, "YES"},      {win::IDNO, 3, "NO"},
                    {win::IDRETRY, 4, "RETRY"},  {win::IDABORT, 5, "ABORT"},
                    {win::IDIGNORE, 6, "IGNORE"}};
    for (const auto& row : kAnswers) {
        if (row.answer == answer) {
            QVVariable::SetValue(variable, row.text, row.number);
            return true;
        }
    }
    ReportInternalError("NVMessageBox(19) MsgBox から不明なリターンが返された\n");
    return false;
}

// save_screen file, format : the back buffer as BMP, JPEG or PNG, relative to the current
// directory. A file that cannot be written fails the command.
bool ReadCmdSaveScreen() {
    if (!ParamCountIs(2, "ReadCmdSaveScreen(3)")) return false;
    static const std::pair<const char*, uint32_t> kFormats[] = {
        {"bmp", 0}, {"BMP", 0},  {"jpg", 1}, {"jpeg", 1},
        {"JPG", 1}, {"JPEG", 1}, {"png", 3}, {"PNG", 3}};
    std::string file;
    uint32_t format;
    if (!QVFuncSet::GetStringElement(file, "ReadCmdSaveScreen(1)", 0)) return false;
    if (!GetKeyword(kFormats, "ReadCmdSaveScreen(2)", 1, format)) return false;
    if (!Vesk3D::SaveBackBuffer(file.c_str(), format)) {
        const std::string cause = CauseLine();
        ReportErrorAt(
            "ReadCmdSaveScreen(5)",
            "\"%s\" "
            "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s",
            file.c_str(), cause.c_str());
        return false;
    }
    return true;
}

// [SECTION] blocks and reset

// void : every line up to the next void_end is passed over.
bool ReadCmdVoid() {
    if (!ParamCountIs(0, "ReadCmdVoid(1)")) return false;
    QVCommand::State().blocks.push_back(kBlockVoid | RegionSkipBit());
    return true;
}

// void_end
bool ReadCmdVoidEnd() {
    return PopBlockOfKind(kBlockVoid, "void_end", "void");
}

// reset : at the end of the frame everything is released and the pre-main lines run again.
bool ReadCmdReset() {
    if (!ParamCountIs(0, "ReadCmdReset(1)")) return false;
    S().resetFlag = true;
    S().running = false;
    return true;
}

// [SECTION] task tray
//
// No desktop we run on shows a tray: the icon is a record that the commands keep and change
// as they would on a desktop with a tray, and nothing is drawn.

bool QVSystem::SetTaskTrayIcon(const std::string& tip) {
    auto& s = S();
    s.trayIcon = false;
    int w = win::GetSystemMetrics(win::SM_CXSMICON), h = win::GetSystemMetrics(win::SM_CYSMICON);
    if (!win::LoadIcon(Vesk::GetInstanceHandle(), 101, w, h)) {
        ReportInternalError("QVSystem::SetTaskTrayIcon(2) アイコン取得に失敗\n");
        return false;
    }
    s.trayIcon = true;
    s.trayTip = tip;
    return true;
}

bool QVSystem::SetToolTipText(const std::string& tip) {
    if (S().trayIcon) S().trayTip = tip;
    return true;
}

// task_tray_icon_set [tool tip]
bool ReadCmdTaskTrayIconSet() {
    uint32_t count = QVCommand::GetParamCount();
    if (count > 1) return ParamCountIs(1, "ReadCmdTaskTrayIconSet(2)");
    std::string tip;
    if (count == 1 && !QVFuncSet::GetStringElement(tip, "ReadCmdTaskTrayIconSet(1)", 0))
        return false;
    return QVSystem::SetTaskTrayIcon(CutToolTip(tip));
}

// task_tray_tool_tip tool tip
bool ReadCmdTaskTrayToolTip() {
    if (!ParamCountIs(1, "ReadCmdTaskTrayToolTip(2)")) return false;
    std::string tip;
    if (!QVFuncSet::GetStringElement(tip, "ReadCmdTaskTrayToolTip(1)", 0)) return false;
    return QVSystem::SetToolTipText(CutToolTip(tip));
}

// task_tray_icon_delete
bool ReadCmdTaskTrayIconDelete() {
    if (!ParamCountIs(0, "ReadCmdTaskTrayIconDelete(1)")) return false;
    if (!S().trayIcon) {
        ReportWarning(
            "タスクトレイ未設定のアイコンを削除しようとしたため、このコマンドは無視します\n");
        return true;
    }
    S().trayIcon = false;
    S().trayTip.clear();
    return true;
}

// task_tray_menu_show menu-bar : the bar as a pop-up menu at the cursor.
bool ReadCmdTaskTrayMenuShow() {
    if (!ParamCountIs(1, "ReadCmdTaskTrayMenuShow(1)")) return false;
    QVMenuBar* bar = GetMenuBar();
    if (!bar) return false;
    QVMenuMgr::PopupAtCursor(bar);
    return true;
}
