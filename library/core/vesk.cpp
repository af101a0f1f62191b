// The boot and the library's start and stop in their fixed module order, with the settings the
// engine hands over and the getters the modules read.
#include "library/core/vesk.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "library/3d/animation.h"
#include "library/3d/camera.h"
#include "library/3d/grids.h"
#include "library/3d/light.h"
#include "library/3d/model_table.h"
#include "library/core/log.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_input.h"
#include "library/core/vesk_media.h"
#include "library/core/vesk_modules.h"
#include "library/core/vesk_rand.h"
#include "library/core/vesk_services.h"
#include "library/core/vesk_sound.h"
#include "library/core/vesk_vmr9.h"
#include "platform/file/file_replace.h"
#include "platform/text/text_cp932.h"
#include "platform/win/win.h"

namespace Vesk {

Application& App() {
    static Application app;
    return app;
}

// Window creation lives with the window procedure (vesk_window.cpp).
bool CreateMainWindow();

namespace {

// Every boot and start failure is an error box with the caption "ERROR".
void ErrorBox(const char* text) {
    MsgBox(win::MB_ICONERROR, "ERROR", "%s", text);
}

void CopyName(char (&dst)[260], const char* src) {
    size_t n = src ? std::min(std::strlen(src), sizeof dst - 1) : 0;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

bool IsLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The program's directory: its path cut at the last real backslash (not a trail byte). Null,
// or the text of the box that says why the folder cannot be had in engine form.
const char* ProgramDirectory(char (&dir)[260]) {
    char path[260];
    if (win::GetModuleFileName(nullptr, path, sizeof path) == 0) {
        char longer[4096];
        return win::GetModuleFileName(nullptr, longer, sizeof longer) != 0
                   ? "プログラムのフォルダのパスが長すぎるため起動できません"
                   : "プログラムのフォルダの名前を Shift-JIS で表せないため起動できません";
    }
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i) {
        if (IsLead(static_cast<unsigned char>(path[i])) && path[i + 1])
            ++i;
        else if (path[i] == '\\')
            cut = i;
    }
    path[cut == 0 ? 1 : cut] = 0;  // the root keeps its backslash
    CopyName(dir, path);
    return nullptr;
}

// The boot's exit code: 1 and the engine's line after a run that ended on an error.
uint32_t EndCode(uint32_t code) {
    const std::string& line = App().errorLine;
    if (line.empty()) return code;
    WriteErrorLine(line);
    return 1;
}

}  // namespace

// ---- boot ----

uint32_t Boot(win::HINSTANCE instance, int argc, char** argv) {
    // 1. A fresh record: the boot runs once a process, so this is its state at load.
    Application& app = App();
    app = Application{};
    app.instance = instance;
    CopyName(app.name, kBanner);

    // The quit signals end the run cleanly from here on (the debug log is written). A file-size
    // limit makes the write that passes it fail (EFBIG) instead of killing the process, so the
    // failed file is cleaned up, the error logged and the log itself written.
    win::InstallQuitSignals();
    std::signal(SIGXFSZ, SIG_IGN);

    // 2. One thread does everything, on processor 0.
    win::SetThreadIdealProcessor(0);
    win::SetThreadAffinityMask(1);

    // 3. The program's directory becomes the base and the current directory. The engine takes
    // its scripts from the current directory, so when the program's folder cannot be named or
    // entered the boot ends here, whatever folder the program was started from: going on would
    // run that folder's scripts and leave the log there.
    if (!app.baseDirectory[0]) {
        const char* problem = ProgramDirectory(app.baseDirectory);
        if (!problem && !win::SetCurrentDirectory(app.baseDirectory))
            problem = "プログラムのフォルダに移動できないため起動できません";
        if (problem) {
            ErrorBox(problem);
            return 0;
        }
    }
    // A title may come from a stranger: everything the run writes (the log, saves, screenshots)
    // stays inside the folder tree it runs from. Lifted again when the run is over.
    struct WriteRoot {
        WriteRoot() {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) PlatformFile::SetWriteRoot(cwd);
        }
        ~WriteRoot() { PlatformFile::SetWriteRoot(""); }
    } writeRoot;

    bool ok = true;
    if (!VeskFile::Initialize()) {  // 4
        ErrorBox("ファイルシステムの初期化に失敗");
        ok = false;
    }
    if (ok) {  // 5: the engine's pre-main phase and its settings; no clean-up on failure
        if (!PreMain()) return EndCode(0);
        if (!UserInit()) {
            ErrorBox("ユーザー初期化に失敗");
            return 0;
        }
        LogOpen(app.name, app.baseDirectory);  // 6
        if (!Vesk3D::Initialize()) {           // 7
            ErrorBox("３Ｄシステムの初期化に失敗");
            ok = false;
        }
    }
    if (ok && !app.multiBoot) {  // 8: the single-instance lock, never released before the end
        app.mutex = win::CreateMutex(nullptr, false, app.name);
        if (!app.mutex) {
            // No lock could be made at all (no private folder for it): that is not a second copy.
            ErrorBox("多重起動の確認に使うフォルダを用意できないため起動できません");
            ok = false;
        } else if (win::WaitForSingleObject(app.mutex, 0) != win::WAIT_OBJECT_0) {
            ErrorBox("多重起動は許可されてません");
            ok = false;
        }
    }
    if (ok) {
        win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED);  // 9
        if (!Init()) {                                                // 10
            ErrorBox("DirectXの初期化に失敗");
            ok = false;
        }
    }
    if (ok) {  // 11
        Main(argc, argv);
        Finalize();
        LogLineBreak();
        win::UnregisterClass(app.name, app.instance);
        win::CoUninitialize();
    }
    // 12. The exit code is the wParam of the last message the pump took (0 when none), except
    // after a normal end: the last key's or button's word would read as a failure; and after an
    // error it is 1 (EndCode).
    uint32_t exitCode = app.endedNormally ? 0 : uint32_t(app.lastMessage.wParam);
    Vesk3D::Finalize();
    VeskFile::Finalize();
    LogClose();
    if (app.mutex) win::CloseHandle(app.mutex);
    app.mutex = nullptr;
    return EndCode(exitCode);
}

void EndedNormally() {
    App().endedNormally = true;
}

void EndedOnError(const std::string& line) {
    App().errorLine = line;
}

void WriteErrorLine(const std::string& line) {
    std::string shown;
    if (!PlatformText::Cp932ToTerminal(line, &shown)) shown = line;
    shown += '\n';
    win::WriteStandardError(shown.data(), shown.size());
}

// Creates the window and starts the services, each failing step with its own box.
bool Init() {
    Application& app = App();
    LogBlue("Library Version");
    LogLineBreak();
    Log("　　　[ %s ]", kBanner);
    LogLineBreak();
    LogLineBreak();
    if (!CreateMainWindow()) {
        ErrorBox("ウィンドウ生成に失敗");
        return false;
    }
    win::timeBeginPeriod(1);
    win::QueryPerformanceFrequency(&app.frequency);
    // The console and debug modules always start (they hold nothing here).
    if (!VeskIme::Initialize()) {
        ErrorBox("ＦＥＰクラス初期化の初期化に失敗\nメモリの割り当て量が少ないかもしれません");
        return false;
    }
    if (!VeskAnimation::Initialize()) {
        ErrorBox("アニメーションクラスの初期化に失敗\nメモリの割り当て量が少ないかもしれません");
        return false;
    }
    if (!VeskNetwork::Initialize()) {
        ErrorBox("ネットワーククラスの初期化に失敗");
        return false;
    }
    if ((app.useFlags & USE_CDDA) && !VeskCdda::Initialize()) {
        ErrorBox("CDDAクラスの初期化に失敗\nメモリの割り当て量が少ないかもしれません");
        return false;
    }
    if (!VeskMicroThread::Initialize()) {
        ErrorBox("マイクロスレッドの初期化に失敗");
        return false;
    }
    if ((app.useFlags & USE_FIBER) && !VeskFiber::Initialize()) {
        ErrorBox("ファイバーの初期化に失敗");
        return false;
    }
    // The 3D tables; a failure here has no box of its own.
    return VeskCamera::Initialize() && VeskLight::Initialize() && VeskModel::Initialize() &&
           VeskSimple::InitializeGrids();
}

// Starts the device, the managers and the modules of the use flags; the first failure ends it.
bool Start() {
    Application& app = App();
    app.started = true;
    if (!Vesk3D::Start(app.window, app.windowed)) {
        ErrorBox("３Ｄシステムの起動に失敗");
        return false;
    }
    if (!VeskModules::Initialize()) return false;  // the managers, surface ... model
    if (app.useFlags & USE_MEDIA) {
        if (!VeskMedia::Initialize() || !VeskVMR9::Initialize()) return false;
    }
    if (app.useFlags & USE_SOUND) VeskSound::Initialize();  // a missing sound device is no failure
    if ((app.useFlags & USE_MUSIC) && !VeskMusic::Initialize()) return false;
    if ((app.useFlags & USE_INPUT) && !VeskInput::Initialize()) return false;
    Vesk3D::SetPrimitive2DZoom(false, app.width * 0.5f, app.height * 0.5f, 1.0f);
    Vesk3D::SetPrimitive2DPerspective(false, app.width * 0.5f, app.height * 0.5f, 100.0f);
    LogTitle("アプリケーション開始");
    VeskMicroThread::StartMain();
    VeskRand::Seed(uint32_t(std::time(nullptr)) * win::timeGetTime());
    app.lastFrame = app.statsStamp = GetCounter();
    return true;
}

// Stops everything Start and Init started, in the reverse order the modules depend on; only
// once per start.
void Finalize() {
    Application& app = App();
    if (!app.started) return;
    app.started = false;
    VeskMicroThread::Exit();
    VeskMicroThread::Finalize();
    if (app.useFlags & USE_FIBER) VeskFiber::Finalize();
    if (app.useFlags & USE_CDDA) VeskCdda::Finalize();
    if (app.useFlags & USE_INPUT) VeskInput::Finalize();
    if (app.useFlags & USE_MUSIC) VeskMusic::Finalize();
    if (app.useFlags & USE_SOUND) VeskSound::Finalize();
    if (app.useFlags & USE_MEDIA) {
        VeskMedia::Finalize();
        VeskVMR9::Finalize();
    }
    VeskModules::Finalize();  // the managers and 3D tables, quad path ... surface
    VeskNetwork::Finalize();
    VeskIme::Finalize();
    VeskAnimation::Finalize();
    win::timeEndPeriod(1);
}

// ---- settings ----

void SetTitle(const char* title) {
    CopyName(App().name, title);
    if (App().window) win::SetWindowText(App().window, App().name);
}

void SetScreenInfo(int x, int y, int width, int height, bool windowed) {
    Application& app = App();
    app.x = x;
    app.y = y;
    app.width = width;
    app.height = height;
    app.windowed = windowed;
    app.virtualWidth = width;
    app.virtualHeight = height;
    app.scaleX = app.scaleY = 1.0f;
}

void SetUseFlags(uint32_t flags) {
    App().useFlags = flags;
}
void EnableCursor() {
    App().cursorEnabled = true;
}
void EnableMultiBoot() {
    App().multiBoot = true;
}
void SetFrameRate(uint32_t framesPerSecond) {
    App().frameRate = framesPerSecond;
}
void SetActive(bool active) {
    App().active = active;
}

void SaveCurrentDirectory() {
    char dir[260];
    if (win::GetCurrentDirectory(sizeof dir, dir) != 0) CopyName(App().baseDirectory, dir);
}

void SetBaseDirectory() {
    if (App().baseDirectory[0]) win::SetCurrentDirectory(App().baseDirectory);
}

// ---- getters ----

win::HINSTANCE GetInstanceHandle() {
    return App().instance;
}
win::HWND GetWindowHandle() {
    return App().window;
}
uint32_t GetFPS() {
    return App().fps;
}
uint32_t GetFrameRate() {
    return App().frameRate;
}

void GetScreenInfo(int* width, int* height, bool* windowed) {
    if (width) *width = App().width;
    if (height) *height = App().height;
    if (windowed) *windowed = App().windowed;
}

float GetScaleX(float x) {
    return x * App().scaleX;
}
float GetScaleY(float y) {
    return y * App().scaleY;
}

int64_t GetCounter() {
    int64_t now = 0;
    win::QueryPerformanceCounter(&now);
    return now;
}

int64_t GetCounterFrequency() {
    return App().frequency;
}

uint32_t AddPolygonCount(uint32_t n) {
    App().polygons += n;
    return n;
}

uint32_t AddPolygonCount3D(uint32_t n) {
    App().polygons3D += n;
    return n;
}

}  // namespace Vesk
