// The load half of the save stream: the shared record readers, the sections of the script core
// (loaded scripts, system, command aliases, execution state, variables, function state, time
// events), the release of every table before a load, the driver that reads the sections in
// stream order, and the load workers. The picture sections are in load_pictures.cpp, the input,
// widget, sound and movie sections in load_widgets.cpp.
//
// A count field is trusted only as far as the bytes left could hold its entries, so a damaged
// count fails where it is read instead of driving a loop or an allocation.
//
// Index
//   [SECTION] fields and records
//   [SECTION] variables
//   [SECTION] script core sections
//   [SECTION] release, driver and workers
#include <cstring>
#include <vector>

#include "engine/display/animation.h"
#include "engine/display/image.h"
#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/media/movie.h"
#include "engine/media/save_load.h"
#include "engine/media/sound.h"
#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/event.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "engine/script/title_path.h"
#include "engine/script/variable.h"
#include "engine/widgets/input.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/select.h"
#include "engine/widgets/tool_hint.h"
#include "engine/widgets/widgets.h"
#include "library/core/vesk.h"
#include "shared/file_write.h"
#include "shared/qv_file.h"

using QVSaveLoad::LoadFailed;

// [SECTION] fields and records

bool QVSaveLoad::Fields(QVFile& file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t r = file.VRead(format, args);
    va_end(args);
    return r >= 0;
}

bool QVSaveLoad::ReadCount(QVFile& file, uint32_t& count, uint32_t least) {
    int32_t n = 0;
    if (!Fields(file, "%i", &n) || n < 0) return false;
    uint64_t left = file.GetContent().size() - file.GetPosition();
    if (uint64_t(uint32_t(n)) * (least ? least : 1) > left) return false;
    count = static_cast<uint32_t>(n);
    return true;
}

bool QVSaveLoad::LoadString(QVFile& file, std::string& out) {
    int32_t n = 0;
    if (!Fields(file, "%i", &n))
        return LoadFailed("QVSaveLoad::LoadString(2) 文字数の取得に失敗\n");
    // A length that is negative or runs past the data cannot be a string of this file.
    if (n < 0 || file.ReadBytes(static_cast<uint32_t>(n), &out) < 0)
        return LoadFailed("QVSaveLoad::LoadString(4) 文字列の取得に失敗\n");
    // The writer never writes a zero byte; one that is there ends the text.
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return true;
}

bool QVSaveLoad::LoadRECT(QVFile& file, int32_t rect[4]) {
    if (!Fields(file, "%i%i%i%i", &rect[0], &rect[1], &rect[2], &rect[3]))
        return LoadFailed("QVSaveLoad::LoadRECT(2) RECTデータの取得に失敗\n");
    return true;
}

bool QVSaveLoad::LoadVESKRECT(QVFile& file, VESKRECT& rect) {
    if (!Fields(file, "%f%f%f%f", &rect.x, &rect.y, &rect.w, &rect.h))
        return LoadFailed("QVSaveLoad::LoadVESKRECT(2) VESKRECTデータの取得に失敗\n");
    return true;
}

bool QVSaveLoad::LoadVESKRECT(QVFile& file, float rect[4]) {
    VESKRECT r;
    if (!LoadVESKRECT(file, r)) return false;
    rect[0] = r.x, rect[1] = r.y, rect[2] = r.w, rect[3] = r.h;
    return true;
}

bool QVSaveLoad::LoadFont(QVFile& file, FontRecord& out) {
    uint8_t style = 0;
    if (!LoadString(file, out.face) || !Fields(file, "%i%c%i", &out.size, &style, &out.color))
        return LoadFailed("QVSaveLoad::LoadFont(2) フォントデータのロードに失敗\n");
    out.bold = style & 1;
    out.italic = (style >> 1) & 1;
    return true;
}

bool QVSaveLoad::LoadQVKeyGroupSet(QVFile& file, const LoadIndex& index, QVKeySet& keys) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 5))
        return LoadFailed("QVSaveLoad::LoadQVKeyGroupSet(2) キーグループリスト数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t position = 0;
        uint8_t state = 0;
        if (!Fields(file, "%i%c", &position, &state))
            return LoadFailed(
                "QVSaveLoad::LoadQVKeyGroupSet(4) キーグループセットデータのロードに失敗\n");
        auto it = index.keyGroups.find(position);
        if (it == index.keyGroups.end())
            return LoadFailed(
                "QVSaveLoad::LoadQVKeyGroupSet(6) キーグループリストに含まれないキー ID "
                "が見つかった\n");
        if (!keys.Add(it->second, state))
            return LoadFailed(
                "QVSaveLoad::LoadQVKeyGroupSet(4) キーグループセットデータのロードに失敗\n");
    }
    return true;
}

bool QVSaveLoad::LoadQVImage(QVFile& file, const LoadIndex& index, QVImage& image,
                             uint8_t* kindOut) {
    uint8_t kind = 0;
    uint32_t id = 0;
    if (!Fields(file, "%c%i", &kind, &id))
        return LoadFailed("QVSaveLoad::LoadQVImage(2) QVImage のロードに失敗\n");
    if (kindOut) *kindOut = kind;
    if (kind == 0) return true;
    if (kind == 1) {
        auto it = index.layers.find(id);
        if (it == index.layers.end())
            return LoadFailed(
                "QVSaveLoad::LoadQVImage(4) 不正なレイヤー ID がファイル中に含まれていた\n");
        image = QVImage{};
        image.layer = &*it->second;
        return true;
    }
    if (kind == 2) {
        auto it = index.animations.find(id);
        if (it == index.animations.end())
            return LoadFailed(
                "QVSaveLoad::LoadQVImage(6) 不正なアニメーション ID がファイル中に含まれていた\n");
        image = QVImage{};
        image.animation = &*it->second;
        return true;
    }
    return LoadFailed("QVSaveLoad::LoadQVImage(8) 不正な ID がファイル中に含まれていた\n");
}

bool QVSaveLoad::LoadSelectMoveSetting(QVFile& file, QVSelectMotion& motion) {
    if (!Fields(file, "%i%i%i", &motion.delay, &motion.move, &motion.fade))
        return LoadFailed(
            "QVSaveLoad::LoadSelectMoveSetting(2) 選択肢開始動作設定データのロードに失敗\n");
    return true;
}

bool QVSaveLoad::LoadSelectRect(QVFile& file, QVSelectLayout& layout) {
    if (!LoadVESKRECT(file, layout.start) || !LoadVESKRECT(file, layout.shown) ||
        !LoadVESKRECT(file, layout.end))
        return LoadFailed("QVSaveLoad::LoadSelectRect(2) 選択肢開始動作範囲のロードに失敗\n");
    return true;
}

// [SECTION] variables

namespace {

// The values of one variable in the shape its creator gave it: a scalar's number or text, an
// array's elements in order, nested arrays depth first (the writer's order).
bool LoadVariableList(QVFile& file, QVVariable& variable, bool number) {
    if (variable.IsArray()) {
        for (uint32_t i = 0; i < variable.GetArraySize(); ++i)
            if (!LoadVariableList(file, variable.Element(i), number)) return false;
        return true;
    }
    if (number) {
        double value = 0.0;
        if (!QVSaveLoad::Fields(file, "%d", &value))
            return LoadFailed("QVSaveLoad::LoadVariableList(2) 変数の値のロードに失敗\n");
        if (double* n = variable.Number()) *n = value;
        return true;
    }
    std::string text;
    if (!QVSaveLoad::LoadString(file, text))
        return LoadFailed("QVSaveLoad::LoadVariableList(4) 変数の文字列のロードに失敗\n");
    // An empty text is what a new element holds already: nothing is made for it.
    if (variable.IsText() && (!text.empty() || !variable.GetText().empty()))
        *variable.Text() = std::move(text);
    return true;
}

struct VariableHead {
    std::string name;
    bool number = false;
    QVArraySizes sizes;
};

// Name, type and dimension sizes. The sizes must leave room in the data for every value they
// promise (8 bytes a number, 4 a string at the least), so a damaged size cannot make the
// creator build a huge array.
bool LoadVariableData(QVFile& file, VariableHead& head) {
    if (!QVSaveLoad::LoadString(file, head.name))
        return LoadFailed("QVSaveLoad::LoadVariableData(2) 変数名のロードに失敗\n");
    uint8_t type = 0;
    if (!QVSaveLoad::Fields(file, "%c", &type))
        return LoadFailed("QVSaveLoad::LoadVariableData(4) タイプのロードに失敗\n");
    head.number = type == 1;
    uint32_t count = 0;
    if (!QVSaveLoad::ReadCount(file, count, 4))
        return LoadFailed("QVSaveLoad::LoadVariableData(6) 次元数のロードに失敗\n");
    head.sizes.clear();
    bool ended = false;
    uint64_t values = 1;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t size = 0;
        if (!QVSaveLoad::Fields(file, "%i", &size))
            return LoadFailed("QVSaveLoad::LoadVariableData(8) 次元数のロードに失敗\n");
        if (size == 0) ended = true;
        if (ended) continue;
        head.sizes.push_back(size);
        values = std::min<uint64_t>(values * size, uint64_t{1} << 40);
    }
    uint64_t left = file.GetContent().size() - file.GetPosition();
    if (values * (head.number ? 8 : 4) > left)
        return LoadFailed("QVSaveLoad::LoadVariableData(8) 次元数のロードに失敗\n");
    return true;
}

using Creator = bool (*)(QVVariable**, const std::string&, const QVArraySizes*);

// One record: its head, the variable made by the creator of its type, its values.
bool LoadVariableRecord(QVFile& file, Creator number, Creator text, const char* dataMessage,
                        const char* createMessage, const char* listMessage) {
    VariableHead head;
    if (!LoadVariableData(file, head)) return LoadFailed(dataMessage);
    QVVariable* variable = nullptr;
    const QVArraySizes* sizes = head.sizes.empty() ? nullptr : &head.sizes;
    if (!(head.number ? number : text)(&variable, head.name, sizes))
        return LoadFailed(createMessage);
    if (!LoadVariableList(file, *variable, head.number)) return LoadFailed(listMessage);
    return true;
}

}  // namespace

bool QVSaveLoad::LoadVariable(QVFile& file, bool normal) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 9))
        return LoadFailed("QVSaveLoad::LoadVariable(2) 変数数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n)
        if (!LoadVariableRecord(
                file, normal ? QVVariable::CreateNormalValue : QVVariable::CreateGlobalValue,
                normal ? QVVariable::CreateNormalString : QVVariable::CreateGlobalString,
                "QVSaveLoad::LoadVariable(4) 変数データのロードに失敗\n",
                "QVSaveLoad::LoadVariable(6) 変数の作成に失敗\n",
                "QVSaveLoad::LoadVariable(8) 変数リストのロードに失敗\n"))
            return false;
    return true;
}

// The first level is the table that is current when the load starts (the release phase left
// none); each further level saves the one before it, as a call does. Opening a table for the
// first level as well would leave an empty table under the oldest level at every load.
bool QVSaveLoad::LoadLocalVariable(QVFile& file) {
    uint32_t levels = 0;
    if (!ReadCount(file, levels, 4))
        return LoadFailed("QVSaveLoad::LoadLocalVariable(2) ネスト数のロードに失敗\n");
    for (uint32_t level = 0; level < levels; ++level) {
        if (level > 0) QVVariable::PushLocalTable();
        uint32_t count = 0;
        if (!ReadCount(file, count, 9))
            return LoadFailed("QVSaveLoad::LoadLocalVariable(4) 変数数のロードに失敗\n");
        for (uint32_t n = 0; n < count; ++n)
            if (!LoadVariableRecord(file, QVVariable::CreateLocalValue,
                                    QVVariable::CreateLocalString,
                                    "QVSaveLoad::LoadLocalVariable(6) 変数データのロードに失敗\n",
                                    "QVSaveLoad::LoadLocalVariable(8) 変数の作成に失敗\n",
                                    "QVSaveLoad::LoadLocalVariable(10) 変数リストのロードに失敗\n"))
                return false;
    }
    return true;
}

// [SECTION] script core sections

namespace {

#ifndef QV_RELEASE
// The full path of a script that a save names, below the title's folder as it is now. A save
// may come from anywhere: one that names a script outside the title's folder tree is refused.
bool SavedScriptPath(const std::string& saved, std::string* full) {
    if (QVTitlePath::Inside(QVTitlePath::FromSaved(saved), full)) return true;
    ReportError(
        "セーブデータのスクリプト \"%s\" はタイトルのフォルダの外にあるため読み込めません\n",
        saved.c_str());
    return false;
}
#endif

// A script by its saved name, loaded again (from its file, or from the script object).
QVScriptEntry* FindScript(const std::string& name) {
#ifdef QV_RELEASE
    return QVScriptList::SearchOrLoad(name);
#else
    std::string full;
    return SavedScriptPath(name, &full) ? QVScriptList::SearchOrLoad(full) : nullptr;
#endif
}

void SetGroupIndex(QVScript& script, uint32_t group) {
    uint32_t groups = static_cast<uint32_t>(script.lines.size());
    script.group_index = groups == 0 ? 0 : std::min(group, groups - 1);
    script.token_index = 0;
}

}  // namespace

bool QVSaveLoad::LoadScripts(QVFile& file) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 8))
        return LoadFailed("QVSaveLoad::Load(1-2) スクリプト数のロードに失敗\n");
    // Every name is read before any script is loaded: the names tell where the save was made.
    std::vector<std::string> names;
    std::vector<uint32_t> groups;
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        uint32_t group = 0;
        if (!LoadString(file, name) || !Fields(file, "%i", &group))
            return LoadFailed("QVSaveLoad::Load(1-4) スクリプトのロードに失敗\n");
        names.push_back(std::move(name));
        groups.push_back(group);
    }
#ifndef QV_RELEASE
    QVTitlePath::SetSavedIn(names);
#endif
    for (size_t n = 0; n < names.size(); ++n) {
        QVScriptEntry* entry = FindScript(names[n]);
        if (!entry) return LoadFailed("QVSaveLoad::Load(1-6) スクリプトファイルの読み込みに失敗\n");
        SetGroupIndex(entry->second, groups[n]);
    }
    return true;
}

// The window's position is applied after its mode and shown state, which may move it.
bool QVSaveLoad::LoadSystem(QVFile& file) {
    QVSystemState& s = QVSystem::State();
    uint32_t counter = 0, frameRate = 0, mask = 0;
    uint8_t color[3] = {0, 0, 0}, mode = 0;
    int32_t x = 0, y = 0;
    std::string current, title;
    if (!Fields(file, "%i%c%c%c%i%i%c%i%i", &counter, &color[0], &color[1], &color[2], &x, &y,
                &mode, &frameRate, &mask) ||
        !LoadString(file, current)
#ifdef QV_RELEASE
        || !LoadString(file, s.releaseLogName) || !LoadString(file, s.releaseErrorTitle) ||
        !LoadString(file, s.releaseErrorMessage)
#endif
        || !LoadString(file, title))
        return LoadFailed("QVSaveLoad::Load(2-2) システムのロードに失敗\n");
    if (mask & 0x2000) {
        std::string tip;
        if (!LoadString(file, tip))
            return LoadFailed("QVSaveLoad::Load(2-4) ツールチップのロードに失敗\n");
        if (!QVSystem::SetTaskTrayIcon(tip))
            return LoadFailed("QVSaveLoad::Load(2-6) ツールチップの作成に失敗\n");
    }
    s.nameCounter = counter;
    std::memcpy(s.clearColor, color, sizeof color);
    s.saveFlags[kSaveWindowMode] = mask & 0x80;
    s.saveFlags[kSaveWindowPosition] = mask & 0x40;
    s.saveFlags[kSaveWindowShow] = mask & 0x1;
    s.saveFlags[kSaveSoundPosition] = mask & 0x200;
    s.saveFlags[kSaveMoviePosition] = mask & 0x800;
    s.fullActive = mask & 0x20;
    s.oneCommand = !(mask & 0x10);
    s.inputUpdate = mask & 0x8;
    s.screenUpdate = mask & 0x4;
    s.systemLog = mask & 0x2;
    s.errorIgnore = mask & 0x1000;
    s.present = mask & 0x100;
    QVSystem::ShowSystemCursor(mask & 0x400);
    if (s.saveFlags[kSaveWindowMode]) {
        QVSystem::SetWindowMode(mode == 2 ? 2 : 0);
        if (mode == 1 && s.window) win::ShowWindow(s.window, 6);
    }
    if (s.saveFlags[kSaveWindowShow]) {
        bool shown = mask & 0x4000;
        if (s.window) win::ShowWindow(s.window, shown ? win::SW_SHOW : win::SW_HIDE);
        s.windowShown = shown;
    }
    if (s.saveFlags[kSaveWindowPosition]) {
        Vesk::SetWindowPosition(x, y);
        s.windowX = x;
        s.windowY = y;
    }
    s.frameRate = static_cast<int32_t>(frameRate);
    Vesk::SetFrameRate(frameRate);
    QVScriptEntry* entry = FindScript(current);
    if (!entry) return LoadFailed("QVSaveLoad::Load(2-8) 実行中スクリプトの取得に失敗\n");
    QVScriptList::SetCurrent(entry);
    s.title = title;
    Vesk::SetTitle(title.c_str());
    return true;
}

#ifndef QV_RELEASE
bool QVSaveLoad::LoadCommandAliases(QVFile& file) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 8))
        return LoadFailed("QVSaveLoad::Load(9-1) コマンド数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        int32_t id = 0;
        if (!LoadString(file, name) || !Fields(file, "%i", &id))
            return LoadFailed("QVSaveLoad::Load(9-2) コマンドのロードに失敗\n");
        if (!AddCommandAlias(static_cast<QVCommandId>(id), name))
            return LoadFailed("QVSaveLoad::Load(9-3) コマンドの登録に失敗\n");
    }
    return true;
}
#endif

namespace {

#ifndef QV_RELEASE
bool LoadBlocks(QVFile& file, std::deque<uint32_t>& blocks, const char* countMessage,
                const char* entryMessage) {
    uint32_t count = 0;
    if (!QVSaveLoad::ReadCount(file, count, 4)) return LoadFailed(countMessage);
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t kind = 0;
        if (!QVSaveLoad::Fields(file, "%i", &kind)) return LoadFailed(entryMessage);
        blocks.push_back(kind);
    }
    return true;
}

size_t LoopBlocks(const std::deque<uint32_t>& blocks) {
    size_t n = 0;
    for (uint32_t kind : blocks)
        if (kind & kBlockLoop) ++n;
    return n;
}

// A frame's read position and flags, and the name its call seeks when the flags say so.
bool LoadFrameState(QVFile& file, QVCallFrame& frame) {
    if (!QVSaveLoad::Fields(file, "%i%c", &frame.line, &frame.selection)) return false;
    const bool seeks = frame.selection & QVSaveLoad::kFrameSeeks;
    frame.selection &= 1;
    return !seeks || QVSaveLoad::LoadString(file, frame.sought);
}
#endif

}  // namespace

// The loop-stack field holds the running level's positions, then every caller's from the
// newest frame, each top first. Every open loop has a loop block on its level's block stack,
// so counting those blocks tells where one level's positions end and the next begin.
bool QVSaveLoad::LoadExecution(QVFile& file) {
    QVReaderState& r = QVCommand::State();
    auto& frames = QVFunction::State().frames;
    uint32_t wait = 0;
    if (!Fields(file, "%i", &wait))
        return LoadFailed("QVSaveLoad::Load(10-2) コマンド実行待ち時間のロードに失敗\n");
    r.waitCounter = wait;
    r.waitReady = wait == 0;
#ifdef QV_RELEASE
    uint32_t count = 0;
    if (!ReadCount(file, count, 9))
        return LoadFailed("QVSaveLoad::Load(10-10) 関数スタック数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        QVCallFrame frame;
        if (!LoadString(file, name) || !Fields(file, "%i%c", &frame.line, &frame.selection))
            return LoadFailed("QVSaveLoad::Load(10-14) 関数スタックデータのロードに失敗\n");
        frame.script = FindScript(name);
        if (!frame.script) return LoadFailed("QVSaveLoad::Load(10-16) スクリプトの取得に失敗\n");
        frame.selection &= 1;
        frames.push_back(std::move(frame));
    }
    return true;
#else
    if (!LoadBlocks(file, r.blocks, "QVSaveLoad::Load(10-3) スキップフラグ数のロードに失敗\n",
                    "QVSaveLoad::Load(10-4) スキップフラグのロードに失敗\n"))
        return false;
    uint8_t searching = 0;
    if (!Fields(file, "%c", &searching))
        return LoadFailed("QVSaveLoad::Load(10-5) goto スキップ中フラグのロードに失敗\n");
    if (searching == 1) {
        std::string label;
        if (!LoadString(file, label))
            return LoadFailed("QVSaveLoad::Load(10-6) ラベル名のロードに失敗\n");
        r.labelSearch = true;
        QVCommand::SetSearchLabel(label);
    }
    uint32_t loopCount = 0;
    if (!ReadCount(file, loopCount, 4))
        return LoadFailed("QVSaveLoad::Load(10-7) ループスタック数のロードに失敗\n");
    std::vector<uint32_t> loops(loopCount);
    for (uint32_t& position : loops)
        if (!Fields(file, "%i", &position))
            return LoadFailed("QVSaveLoad::Load(10-8) ループスタック要素のロードに失敗\n");
    uint32_t count = 0;
    if (!ReadCount(file, count, 13))
        return LoadFailed("QVSaveLoad::Load(10-10) 関数スタック数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        QVCallFrame frame;
        if (!LoadBlocks(file, frame.blocks,
                        "QVSaveLoad::Load(10-11) スキップスタック数のロードに失敗\n",
                        "QVSaveLoad::Load(10-12) スキップフラグのロードに失敗\n"))
            return false;
        std::string name;
        if (!LoadString(file, name) || !LoadFrameState(file, frame))
            return LoadFailed("QVSaveLoad::Load(10-14) 関数スタックデータのロードに失敗\n");
        frame.script = FindScript(name);
        if (!frame.script) return LoadFailed("QVSaveLoad::Load(10-16) スクリプトの取得に失敗\n");
        frames.push_back(std::move(frame));
    }
    // Each level takes its own positions, which arrive top first.
    size_t next = 0;
    auto take = [&loops, &next](std::deque<uint32_t>& stack, size_t n) {
        if (loops.size() - next < n) return false;
        for (size_t k = 0; k < n; ++k) stack.push_front(loops[next++]);
        return true;
    };
    bool ok = take(r.loops, LoopBlocks(r.blocks));
    for (auto frame = frames.rbegin(); ok && frame != frames.rend(); ++frame)
        ok = take(frame->loops, LoopBlocks(frame->blocks));
    if (!ok || next != loops.size())
        return LoadFailed("QVSaveLoad::Load(10-8) ループスタック要素のロードに失敗\n");
    if (!LoadString(file, r.searchFunction))
        return LoadFailed("QVSaveLoad::Load(10-17) 検索中関数名のロードに失敗\n");
    return true;
#endif
}

bool QVSaveLoad::LoadVariables(QVFile& file) {
    if (!LoadVariable(file, true) || !LoadLocalVariable(file)) {
        ReportError("QVSaveLoad::Load(14-2) 変数のロードに失敗\n");
        return false;
    }
    return true;
}

bool QVSaveLoad::LoadFunctions(QVFile& file) {
    QVFunction::CallState& f = QVFunction::State();
    uint32_t count = 0;
#ifndef QV_RELEASE
    if (!ReadCount(file, count, 8))
        return LoadFailed("QVSaveLoad::Load(16-1) 関数マップ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        QVFunctionData data;
        std::string saved;
        if (!LoadString(file, name) || !LoadString(file, saved) ||
            !SavedScriptPath(saved, &data.file))
            return LoadFailed("QVSaveLoad::Load(16-2) 関数マップ要素のロードに失敗\n");
        data.name = name;
        f.declared[name] = std::move(data);
    }
#endif
    if (!ReadCount(file, count, 1))
        return LoadFailed("QVSaveLoad::Load(16-4) 関数コールタイプ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint8_t kind = 0;
        if (!Fields(file, "%c", &kind))
            return LoadFailed("QVSaveLoad::Load(16-6) 関数コールタイプのロードに失敗\n");
        f.callKinds.push_back(kind);
    }
    if (!ReadCount(file, count, 4))
        return LoadFailed("QVSaveLoad::Load(16-8) 関数コールタイプ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t elements = 0;
        if (!ReadCount(file, elements, 13))
            return LoadFailed("QVSaveLoad::Load(16-10) 関数 1 つ分のパラメータ数のロードに失敗\n");
        std::vector<QVElement> list(elements);
        for (QVElement& e : list)
            if (!Fields(file, "%c%d", &e.type, &e.number) || !LoadString(file, e.text)
#ifndef QV_RELEASE
                || !LoadString(file, e.source)
#endif
            )
                return LoadFailed(
                    "QVSaveLoad::Load(16-12) 関数 1 つ分のパラメータのロードに失敗\n");
        f.arguments.push_back(std::move(list));
    }
    return true;
}

bool QVSaveLoad::LoadTimeEvents(QVFile& file) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 17))
        return LoadFailed("QVSaveLoad::Load(20-2) イベント数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name, function;
        uint32_t interval = 0, counter = 0;
        uint8_t state = 0;
        if (!LoadString(file, name) || !Fields(file, "%i%i%c", &interval, &counter, &state) ||
            !LoadString(file, function))
            return LoadFailed("QVSaveLoad::Load(20-4) イベントデータのロードに失敗\n");
        QVEvent::Entry* entry = nullptr;
        if (!QVEvent::Create(&entry, name))
            return LoadFailed("QVSaveLoad::Load(20-6) イベント作成に失敗\n");
        QVEvent& e = *entry->second;
        e.interval = interval;
        e.counter = counter;
        e.state = state;
        e.function = function;
    }
    return true;
}

// [SECTION] release, driver and workers

namespace {

// Everything the stream rebuilds goes first, without leftover reports.
void ReleaseForLoad() {
    QVVariable::ReleaseNormalAll(false);
    QVVariable::ReleaseLocalAll();
    QVSelectMgr::ReleaseAll();
    QVText::ReleaseAll(false);
    for (uint32_t slot : {kClickWaitNew, kClickWaitContinue}) {
        QVClickWait& c = QVClickWait::Slot(slot);
        delete c.image;
        c.image = nullptr;
    }
    QVAnimation::ReleaseAll(false);
    QVAnimation::ResetIdCounter();
    QVBar::ReleaseAll(false);
    QVButton::ReleaseAll(false);
    QVLayer::ReleaseAll(false);
#ifndef QV_RELEASE
    // The release engine's scripts are its compiled object: they stay.
    QVScriptList::ReleaseAll(false);
#endif
    QVSound::ReleaseAll(false);
    QVMovie::ReleaseAll(false);
    QVEvent::ReleaseAll(false);
    QVMenuMgr::ReleaseAll(false);
    ClearFunction();
    QVInput::ReleaseAll(false);
    QVCommand::ClearWaitKey();
    QVReaderState& r = QVCommand::State();
    QVFunction::State().frames.clear();
    QVFunction::State().arguments.clear();
#ifndef QV_RELEASE
    ClearNewCommand();
#endif
    r.blocks.clear();
    r.loops.clear();
    r.labelSearch = false;
    QVCommand::ClearSearchLabel();
    r.searchFunction.clear();
    QVMenuMgr::Reset();
    QVToolHint::ReleaseAll();
}

}  // namespace

bool QVSaveLoad::LoadState(QVFile& file) {
#ifndef QV_RELEASE
    // Where an old save was made matters for this load only.
    struct EndOfLoad {
        ~EndOfLoad() { QVTitlePath::ClearSavedIn(); }
    } endOfLoad;
#endif
    ReleaseForLoad();
    LoadIndex index;
    if (!(LoadScripts(file) && LoadSystem(file))) return false;
    if (!(LoadLayers(file, index) && LoadAnimations(file, index) && LoadMousePointer(file, index) &&
          LoadKeyGroups(file, index) && LoadKeyWait(file, index) && LoadButtons(file, index) &&
          LoadBars(file, index)))
        return false;
#ifndef QV_RELEASE
    if (!LoadCommandAliases(file)) return false;
#endif
    if (!(LoadExecution(file) && LoadSounds(file))) return false;
    if (!(LoadTexts(file, index) && LoadTextLog(file) && LoadVariables(file) &&
          LoadSelect(file, index)))
        return false;
    return LoadFunctions(file) && LoadMovies(file) && LoadTimeEvents(file) && LoadMenus(file) &&
           LoadToolHints(file);
}

namespace {

// A save is read only from where saves can be written: the title's own folder tree.
bool OpenSave(QVFile& file, const std::string& path) {
    const bool inside = QVInsideWriteRoot(path);
    if (inside && file.Open(kFileRead | kFileBinary, path.c_str())) return true;
#ifdef QV_RELEASE
    ReportInternalError("QVFile::FOpen(5)\n");
#else
    ReportError(
        "\"%s\" "
        "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n%s",
        path.c_str(), inside ? "" : "原因 : タイトルのフォルダの外やリンクの先は読み込めません\n");
#endif
    return false;
}

}  // namespace

bool QVSaveLoad::Load(const std::string& path) {
    QVFile file;
    if (!OpenSave(file, path)) return LoadFailed("QVSaveLoad::Load(2) ファイルオープンに失敗\n");
    // A file that is not in the scrambled layout is no save: nothing is released for it.
    if (!file.Decryption() || !LoadState(file)) {
        file.Reset();
        return LoadFailed("QVSaveLoad::Load(4) セーブデータのロードに失敗\n");
    }
    if (!file.FileClose(false)) return LoadFailed("QVSaveLoad::Load(6) ファイルクローズに失敗\n");
    return true;
}

bool QVSaveLoad::LoadGlobal(const std::string& path) {
    QVFile file;
    if (!OpenSave(file, path)) return false;
    if (!file.Decryption())
        return LoadFailed("QVSaveLoad::LoadGlobal(3) グローバル変数のロードに失敗\n");
    QVVariable::ReleaseGlobalAll(false);
    if (!LoadVariable(file, false))
        return LoadFailed("QVSaveLoad::LoadGlobal(3) グローバル変数のロードに失敗\n");
    if (!file.FileClose(false))
        return LoadFailed("QVSaveLoad::LoadGlobal(5) ファイルクローズに失敗\n");
    return true;
}
