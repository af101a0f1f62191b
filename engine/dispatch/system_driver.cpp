// The system object's driver, which reaches into every subsystem: start-up defaults and
// "main.txt", the main-phase set-up, the per-frame driver with its gates, the draw step, the
// window mode, the mouse-pointer image and the release of everything at the end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "engine/display/animation.h"
#include "engine/display/image.h"
#include "engine/display/layer.h"
#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/media/movie.h"
#include "engine/media/sound.h"
#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/event.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/input.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/select.h"
#include "engine/widgets/widgets.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_texture.h"
#include "shared/path_resolver.h"
#include "shared/text_utils.h"
#ifdef QV_RELEASE
#include "engine/release/object_pack.h"
#endif

namespace {

QVImage g_pointer;  // the mouse-pointer image (names nothing until set_mouse_pointer)

uint32_t NextPowerOfTwo(int32_t v) {
    uint32_t p = 1;
    while (p < static_cast<uint32_t>(v > 0 ? v : 1) && p < 0x80000000u) p <<= 1;
    return p;
}

}  // namespace

namespace {

// Places the mouse-pointer image at the mouse while the mouse is over the back buffer; outside
// it the system cursor shows and the image moves off to the right.
void MovePointerImage() {
    auto& s = QVSystem::State();
    if (!QVImage::IsValid(g_pointer)) return;
    const auto& in = QVInput::State();
    float rect[4];
    QVImage::GetRect(g_pointer, rect);
    if (in.mouseX >= 0 && in.mouseX <= s.width && in.mouseY >= 0 && in.mouseY <= s.height) {
        // Offsets and sizes come from scripts: the sums are taken in 64 bits.
        rect[0] = static_cast<float>(int64_t{in.mouseX} - s.pointerOffsetX);
        rect[1] = static_cast<float>(int64_t{in.mouseY} - s.pointerOffsetY);
        QVImage::SetRect(g_pointer, rect);
        QVSystem::ShowSystemCursor(false);
    } else {
        QVSystem::ShowSystemCursor(true);
        rect[0] = static_cast<float>(int64_t{s.width} + s.pointerOffsetX + 10);
        QVImage::SetRect(g_pointer, rect);
    }
}

}  // namespace

// [SECTION] start-up

// Defaults, the command table with the pre-main set, and "main.txt" as the current script.
bool QVSystem::Init() {
    auto& s = State();
    if (!QVDebugLog::Open()) return false;

    // After a reset the window exists already: it keeps its size and mode (window_size and
    // window_mode are skipped on the second run), and the internal-name counter goes on.
    QVSystemState kept = s;
    s = QVSystemState{};
    s.nameCounter = kept.nameCounter;
    // A reset leaves what the save commands chose.
    std::copy(std::begin(kept.saveFlags), std::end(kept.saveFlags), std::begin(s.saveFlags));
    // Registered once, when the window was created; a reset keeps the window.
    s.taskbarCreatedMessage = kept.taskbarCreatedMessage;
    if (kept.resetFlag) {
        s.resetFlag = true;
        s.width = kept.width;
        s.height = kept.height;
        s.screenMode = kept.screenMode;
        s.windowX = kept.windowX;
        s.windowY = kept.windowY;
        s.window = kept.window;
    }
#ifdef QV_RELEASE
    s.title = std::string("QuorvelR") + " version " + "1.5.1";
#else
    s.title = std::string("QuorvelD") + " version " + "1.5.1";
#endif
    // Every base path starts from the current directory, which must have a Shift-JIS name.
    std::string dir;
    if (!QVPath::CurrentDirectory(&dir)) {
        ReportErrorAt("QVSystem::Init(3)",
                      "カレントディレクトリの名前を Shift-JIS で表せないため起動できません\n");
        QVDebugLog::Close(s.systemLog);
        return false;
    }
    dir += "\\";
    s.imagePath = s.soundPath = s.moviePath = s.savePath = s.scriptPath = dir;

    QVCommand::ResetReader();
#ifdef QV_RELEASE
    s.releaseLogName = "Error.dmp";
    s.releaseErrorTitle = "エラー";
    s.releaseErrorMessage =
        "実行中にエラーが発生しました。\nエラーのログを\"Error.dmp\"ファイルへ出力しました。";
    s.savePath = LowerPackName(dir);
    // Without a script object there is nothing to run; the report says so rather than ending
    // without a trace.
    if (!ScanObjectPacks()) {
        ReportError("QVSystem::Init(1)\n");
        QVDebugLog::Close(s.systemLog);
        return false;
    }
    s.imagePath = s.soundPath = s.moviePath = s.scriptPath = QVScriptList::GetBaseDirectory();
    QVScriptEntry* main = QVScriptList::Load(MakeMainScriptPath(s.scriptPath));
    if (!main) {
        ReportError("QVSystem::Init(2)\n");
        QVDebugLog::Close(s.systemLog);
        return false;
    }
    QVScriptList::SetCurrent(main);
    QVScriptList::SetPosition(0);
    return true;
#else
    BuildCommandTable(true);
    QVScriptEntry* main = QVScriptList::Load("main.txt");
    if (!main) {
        QVDebugLog::Close(QVSystem::State().systemLog);
        return false;
    }
    QVScriptList::SetCurrent(main);
    QVScriptList::SetPosition(0);
    return true;
#endif
}

// The built-in objects of the main phase; again after each reset.
bool QVSystem::Begin() {
    auto& s = State();
    s.window = Vesk::GetWindowHandle();
    uint32_t textureWidth = NextPowerOfTwo(s.width), textureHeight = NextPowerOfTwo(s.height);

    QVLayer::ResetForBegin();
    QVAnimation::ResetIdCounter();
    s.effectsOff = false;

    win::RECT rc;
    if (s.window && win::GetWindowRect(s.window, &rc)) {
        s.windowX = rc.left;
        s.windowY = rc.top;
    }

    VeskTexture::Release(s.renderTexture);
    s.renderTexture = VeskTexture::CreateRenderTarget(textureWidth, textureHeight, 7);
    if (!s.renderTexture) {
        ReportInternalError("QVSystem::Begin(2) 描画テクスチャの生成に失敗\n");
        return false;
    }
    s.screenRect[0] = 0;
    s.screenRect[1] = 0;
    s.screenRect[2] = static_cast<float>(s.width);
    s.screenRect[3] = static_cast<float>(s.height);

    QVText::InitDefaultStyle();
    if (!QVText::Create("0text", 1000, true, true)) {
        ReportInternalError("QVSystem::Begin(4) テキストレイヤーの作成に失敗\n");
        return false;
    }
    if (!QVSound::CreateFromFile(nullptr, "0voice", 0)) {
        ReportInternalError("QVSystem::Begin(6) 音声の作成に失敗\n");
        return false;
    }
    QVInput::Init();
    QVSelectMgr::Init();
    QVMenuMgr::Reset();
    if (!CopySystemMenu()) {
        ReportInternalError("QVMenuMgr::Init(2) システムメニューのコピーに失敗\n");
        ReportInternalError("QVSystem::Begin(8) メニューの初期化に失敗\n");
        return false;
    }
    return true;
}

// [SECTION] frame

// One frame: every subsystem's update in a fixed order, then command reading while the four
// gates (texts, key wait, screen transition, selection) are open.
void QVSystem::ExeScript() {
    auto& s = State();
    auto stop = [&s] { s.running = false; };
    // A quit signal ends the run at the next frame, whatever the script waits for; a reset
    // asked in the same frame is dropped, since the process is to end.
    auto quitAsked = [&s] {
        if (!win::QuitSignalled()) return false;
        s.resetFlag = false;
        s.running = false;
        return true;
    };
    if (quitAsked()) return;
    if (s.inputUpdate && !QVInput::Execute()) return stop();
    bool textGate = QVText::Execute();
    bool keyGate = QVCommand::CheckWaitKey();
    QVAnimation::Execute();
    bool effectGate = true;
    if (!QVLayer::Execute(effectGate)) {
        ReportInternalError("QVSystem::ExeScript(2) レイヤーの実行に失敗\n");
        return stop();
    }
    QVSound::Execute();
    if (!QVEvent::Execute()) return stop();
    if (!QVBar::Execute()) return stop();
    if (!QVButton::Execute()) return stop();
    bool selectGate = true;
    if (!QVSelectMgr::Execute(selectGate)) return stop();
    if (!QVMovie::Execute()) return stop();
    if (!QVToolHint::Execute()) return stop();
    if (!QVInput::ExeFunction()) return stop();
    MovePointerImage();

    // A command that runs on, or commands back to back without end, read no messages: the
    // window's close then ends the run from the watchdog, unless the script keeps it.
    win::SetCloseKeptByScript(QVInput::CloseKeptByScript());
    QVCommandId r = kCmdDone;
    if (textGate && keyGate && effectGate && selectGate) {
        do {
            r = QVCommand::ReadCommand();
        } while (r != kCmdError && r != kCmdEnd && s.running && !quitAsked() &&
                 (!s.oneCommand || r == kCmdSkipped));
        // A quit signal can stop the reading on a line it passed over: nothing is left to run.
        if (r == kCmdSkipped) r = kCmdDone;
    }
    // The title's own `end` is a normal end: the process exits with 0.
    if (r == kCmdEnd) {
        Vesk::EndedNormally();
        s.endCommand = true;
    }
    if (!QVCommand::ExeCommand(r)) stop();
}

void QVSystem::Draw() {
    auto& s = State();
    if (!s.running || !s.screenUpdate || QVMovie::IsPlaying()) return;
    uint32_t colour = 0xFF000000u | (uint32_t{s.clearColor[0]} << 16) |
                      (uint32_t{s.clearColor[1]} << 8) | s.clearColor[2];
    // The 2D device has no depth or stencil surface, so only the target is cleared.
    Vesk3D::Clear(d3d::CLEAR_TARGET, colour, 1.0f, 0, nullptr);
    QVLayer::Draw();
    if (s.present) Vesk3D::Present();
}

// [SECTION] settings

void QVSystem::SetWindowMode(int32_t mode) {
    auto& s = State();
    if (mode == s.screenMode) return;
    s.screenMode = mode;
    Vesk3D::SetDialogBoxMode(mode == 0);
    QVMenuMgr::SetMenuShown(mode == 0);
    QVMenuMgr::DrawMenuBar();
    if (s.window) Vesk::ChangeScreenMode();
}

bool QVSystem::SetMousePointer(const std::string& name) {
    if (!QVImage::Create(name, g_pointer)) return false;
    ShowSystemCursor(false);
    return true;
}

const QVImage& QVSystem::GetMousePointer() {
    return g_pointer;
}

void QVSystem::SetMousePointerImage(const QVImage& image) {
    g_pointer = image;
}

void QVSystem::ResetMousePointer(const void* image, bool isLayer) {
    bool names = !image || (isLayer ? g_pointer.layer == image : g_pointer.animation == image);
    // Deleting some other picture leaves the pointer as it is.
    if (!names) return;
    g_pointer = QVImage{};
    ShowSystemCursor(true);
}

// [SECTION] shut-down

namespace {
std::function<void()> g_shutdownWatch;
}  // namespace

void SetShutdownWatch(std::function<void()> watch) {
    g_shutdownWatch = std::move(watch);
}

// Releases every table in a fixed order. With the at-exit flag each leftover is reported, except
// built-ins, "#" names, the running script, and everything once an error was reported.
bool SystemShutdown(bool atExit) {
    if (atExit && g_shutdownWatch) g_shutdownWatch();
    auto& s = QVSystem::State();
    VeskTexture::Release(s.renderTexture);
    s.renderTexture = nullptr;
#ifndef QV_RELEASE
    DeletePreMainTable();
    ClearNewCommand();
#endif
    QVCommand::ClearWaitKey();
    QVVariable::ReleaseNormalAll(atExit);
    QVVariable::ReleaseGlobalAll(atExit);
    QVVariable::ReleaseLocalAll();
    QVSelectMgr::ReleaseAll();
    QVText::ReleaseAll(atExit);
    QVText::ReleaseDefaultFont();
    QVAnimation::ReleaseAll(atExit);
    QVBar::ReleaseAll(atExit);
    QVButton::ReleaseAll(atExit);
    QVLayer::ReleaseAll(atExit);
    QVScriptList::ReleaseAll(atExit);
    QVSound::ReleaseAll(atExit);
    QVMovie::ReleaseAll(atExit);
    QVEvent::ReleaseAll(atExit);
    QVMenuMgr::ReleaseAll(atExit);
    QVInput::ReleaseAll(true);
    ClearFunction();
    QVTextLog::Clear();
    QVCommand::ResetReader();
    g_pointer = QVImage{};
    return true;
}
