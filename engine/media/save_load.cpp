// The save stream's driver, its shared record writers, the sections of the script core (loaded
// scripts, system, command aliases, execution state, variables, function state, time events) and
// the save workers. The picture sections are in save_pictures.cpp, the input, widget, sound and
// movie sections in save_widgets.cpp.
//
// Index
//   [SECTION] messages and records
//   [SECTION] variables
//   [SECTION] script core sections
//   [SECTION] driver and workers
#include "engine/media/save_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/display/layer.h"
#include "engine/script/command.h"
#include "engine/script/event.h"
#include "engine/script/function.h"
#include "engine/script/key_group.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "engine/script/title_path.h"
#include "engine/script/variable.h"
#include "engine/widgets/select.h"
#include "shared/qv_file.h"

// [SECTION] messages and records

namespace {

// Reports a failed step under the release engine's tag of it: "Tag(a-b) text\n" gives
// "Tag(a-c)", where c is b less one when `every` is set or b is even, and b itself otherwise.
bool ReportStep(const char* message, bool every) {
    const char* close = message ? std::strchr(message, ')') : nullptr;
    if (!close) {
        ReportInternalError("%s", message);
        return false;
    }
    const char* digits = close;
    while (digits > message && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    long number = std::strtol(digits, nullptr, 10);
    if (every || number % 2 == 0) --number;
    const std::string head(message, digits);
    // The release engine numbers the first transition of a replayed history one lower still.
    if (every && head == "QVSaveLoad::Load(3-3-" && number == 64) number = 63;
    const std::string tag = head + std::to_string(number) + ")";
    ReportInternalErrorAt(tag.c_str(), "%s", message);
    return false;
}

}  // namespace

bool QVSaveLoad::SaveFailed(const char* message) {
    return ReportStep(message, false);
}

bool QVSaveLoad::LoadFailed(const char* message) {
    return ReportStep(message, true);
}

bool QVSaveLoad::SaveString(QVFile& file, const std::string& text) {
    if (!file.Write("%i", static_cast<int32_t>(text.size()))) return false;
    return text.empty() || file.Write("%s", text.c_str());
}

bool QVSaveLoad::SaveRECT(QVFile& file, int32_t a, int32_t b, int32_t c, int32_t d) {
    return file.Write("%i%i%i%i", a, b, c, d);
}

bool QVSaveLoad::SaveVESKRECT(QVFile& file, const VESKRECT& rect) {
    return file.Write("%f%f%f%f", double{rect.x}, double{rect.y}, double{rect.w}, double{rect.h});
}

bool QVSaveLoad::SaveVESKRECT(QVFile& file, const float rect[4]) {
    return SaveVESKRECT(file, VESKRECT{rect[0], rect[1], rect[2], rect[3]});
}

bool QVSaveLoad::SaveFont(QVFile& file, const std::string& face, int32_t size, uint8_t bold,
                          uint8_t italic, uint32_t color) {
    int style = (bold ? 1 : 0) | (italic ? 2 : 0);
    if (!SaveString(file, face) || !file.Write("%i%c%i", size, style, color))
        return SaveFailed("QVSaveLoad::SaveFont(2) フォントデータのセーブに失敗\n");
    return true;
}

// A key group that is not in the index (none can be: every group is in section 5) would be
// written as -1.
bool QVSaveLoad::SaveQVKeyGroup(QVFile& file, const QVKeySet& keys, const SaveIndex& index) {
    if (!file.Write("%i", static_cast<int32_t>(keys.size())))
        return SaveFailed("QVSaveLoad::SaveQVKeyGroup(2) キーグループリスト数のセーブに失敗\n");
    for (const QVKeyBinding& b : keys) {
        auto it = index.keyGroups.find(b.group);
        int32_t n = it == index.keyGroups.end() ? -1 : it->second;
        if (!file.Write("%i%c", n, b.state))
            return SaveFailed("QVSaveLoad::SaveQVKeyGroup(4) キーグループのセーブに失敗\n");
    }
    return true;
}

bool QVSaveLoad::SaveQVImage(QVFile& file, const QVImage& image) {
    bool ok;
    if (image.layer)
        ok = file.Write("%c%i", 1, QVLayer::GetID(QVImage::LayerOf(image)));
    else if (image.animation)
        ok = file.Write("%c%i", 2, QVAnimation::GetID(QVImage::AnimationOf(image)));
    else
        ok = file.Write("%c%i", 0, 0);
    if (!ok) return SaveFailed("QVSaveLoad::SaveQVImage(2) QVImage のセーブに失敗\n");
    return true;
}

bool QVSaveLoad::SaveSelectMoveSetting(QVFile& file, const QVSelectMotion& motion) {
    if (!file.Write("%i%i%i", motion.delay, motion.move, motion.fade))
        return SaveFailed(
            "QVSaveLoad::SaveSelectMoveSetting(2) 選択肢開始動作設定データのセーブに失敗\n");
    return true;
}

bool QVSaveLoad::SaveSelectRect(QVFile& file, const QVSelectLayout& layout) {
    if (!SaveVESKRECT(file, layout.start) || !SaveVESKRECT(file, layout.shown) ||
        !SaveVESKRECT(file, layout.end))
        return SaveFailed("QVSaveLoad::SaveSelectRect(2) 選択肢開始動作範囲のセーブに失敗\n");
    return true;
}

// [SECTION] variables

namespace {

// The values of one variable: a scalar's number (0.0 without one) or text (empty without one),
// an array's elements in order, nested arrays depth first.
bool SaveVariableList(QVFile& file, const QVVariable& variable, bool number) {
    if (variable.IsArray()) {
        for (uint32_t i = 0; i < variable.GetArraySize(); ++i)
            if (!SaveVariableList(file, variable.Element(i), number)) return false;
        return true;
    }
    if (number) {
        if (!file.Write("%d", variable.GetNumber()))
            return QVSaveLoad::SaveFailed(
                "QVSaveLoad::SaveVariableList(2) 変数の値のセーブに失敗\n");
        return true;
    }
    if (!QVSaveLoad::SaveString(file, variable.GetText()))
        return QVSaveLoad::SaveFailed(
            "QVSaveLoad::SaveVariableList(4) 変数の文字列のセーブに失敗\n");
    return true;
}

// One table as a count and its records, in name order.
bool SaveTable(QVFile& file, const QVVariableTable* table, const char* countMessage,
               const char* recordMessage) {
    if (!file.Write("%i", static_cast<int32_t>(table ? table->size() : 0)))
        return QVSaveLoad::SaveFailed(countMessage);
    if (!table) return true;
    for (const auto& [name, variable] : *table)
        if (!QVSaveLoad::SaveVariableData(file, name, *variable))
            return QVSaveLoad::SaveFailed(recordMessage);
    return true;
}

}  // namespace

// The dimension chain goes down the first element of each nested list: an array of 3 x 2
// numbers writes 3, 2, 0; a scalar writes the single 0.
bool QVSaveLoad::SaveVariableData(QVFile& file, const std::string& name,
                                  const QVVariable& variable) {
    if (!SaveString(file, name))
        return SaveFailed("QVSaveLoad::SaveVariableData(4) 変数名のセーブに失敗\n");
    bool number = variable.IsNumber();
    if (!file.Write("%c", number ? 1 : 0))
        return SaveFailed("QVSaveLoad::SaveVariableData(6) 変数タイプのセーブに失敗\n");
    std::vector<uint32_t> chain;
    for (const QVVariable* v = &variable; v->IsArray(); v = &v->Element(0))
        chain.push_back(v->GetArraySize());
    chain.push_back(0);
    if (!file.Write("%i", static_cast<int32_t>(chain.size())))
        return SaveFailed("QVSaveLoad::SaveVariableData(8) 次元数のセーブに失敗\n");
    for (uint32_t n : chain)
        if (!file.Write("%i", n))
            return SaveFailed("QVSaveLoad::SaveVariableData(10) 次元数のセーブに失敗\n");
    if (!SaveVariableList(file, variable, number))
        return SaveFailed("QVSaveLoad::SaveVariableData(12) 変数リストのセーブに失敗\n");
    return true;
}

bool QVSaveLoad::SaveVariable(QVFile& file, bool normal) {
    return SaveTable(file, normal ? &QVVariable::NormalTable() : &QVVariable::GlobalTable(),
                     "QVSaveLoad::SaveVariable(2) 変数数のセーブに失敗\n",
                     "QVSaveLoad::SaveVariable(6) 変数のセーブに失敗\n");
}

// A call level that made no local variable has no table and writes the count 0.
bool QVSaveLoad::SaveLocalVariable(QVFile& file) {
    uint32_t levels = QVVariable::GetSavedLocalTableCount() + 1;
    if (!file.Write("%i", levels))
        return SaveFailed("QVSaveLoad::SaveLocalVariable(2) ネスト数のセーブに失敗\n");
    for (uint32_t t = 0; t < levels; ++t)
        if (!SaveTable(file, QVVariable::GetLocalTable(t),
                       "QVSaveLoad::SaveLocalVariable(4) 変数数のセーブに失敗\n",
                       "QVSaveLoad::SaveLocalVariable(8) 変数のセーブに失敗\n"))
            return false;
    return true;
}

// [SECTION] script core sections

namespace {

// A script as a save names it.
std::string ScriptName(const QVScriptEntry* entry) {
    return entry ? QVTitlePath::ToSaved(entry->first) : std::string();
}

#ifndef QV_RELEASE
// A block-kind stack from the bottom to the top.
bool SaveBlocks(QVFile& file, const std::deque<uint32_t>& blocks, const char* countMessage,
                const char* entryMessage) {
    if (!file.Write("%i", static_cast<int32_t>(blocks.size())))
        return QVSaveLoad::SaveFailed(countMessage);
    for (uint32_t kind : blocks)
        if (!file.Write("%i", kind)) return QVSaveLoad::SaveFailed(entryMessage);
    return true;
}

// A frame's read position and flags; a call still seeking its `function` line (another call
// came in on top before the reader found it) adds the name it seeks, which the load needs to
// go on seeking it when the call on top returns.
bool SaveFrameState(QVFile& file, const QVCallFrame& frame) {
    if (frame.sought.empty()) return file.Write("%i%c", frame.line, frame.selection);
    return file.Write("%i%c", frame.line, frame.selection | QVSaveLoad::kFrameSeeks) &&
           QVSaveLoad::SaveString(file, frame.sought);
}
#endif

}  // namespace

bool QVSaveLoad::SaveScripts(QVFile& file) {
    uint32_t count = QVScriptList::GetCount();
    if (!file.Write("%i", count))
        return SaveFailed("QVSaveLoad::Save(1-2) スクリプト数のセーブに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        QVScriptEntry* entry = nullptr;
        if (!QVScriptList::SearchNth(n, &entry))
            return SaveFailed("QVSaveLoad::Save(1-4) スクリプトの取得に失敗\n");
        if (!SaveString(file, ScriptName(entry)) || !file.Write("%i", entry->second.group_index))
            return SaveFailed("QVSaveLoad::Save(1-6) スクリプトデータのセーブに失敗\n");
    }
    return true;
}

bool QVSaveLoad::SaveSystem(QVFile& file) {
    const QVScriptEntry* current = QVScriptList::GetCurrent();
    if (!current) return SaveFailed("QVSaveLoad::Save(2-2) 実行中スクリプトが無効\n");
    const QVSystemState& s = QVSystem::State();
    int32_t x = 0, y = 0, right = 0, bottom = 0;
    QVSystem::GetWindowPosition(x, y, right, bottom);
    uint32_t mask = 0;
    auto bit = [&mask](bool on, uint32_t value) {
        if (on) mask |= value;
    };
    bit(s.saveFlags[kSaveWindowShow], 0x1);
    bit(s.systemLog, 0x2);
    bit(s.screenUpdate, 0x4);
    bit(s.inputUpdate, 0x8);
    bit(!s.oneCommand, 0x10);  // commands run back to back
    bit(s.fullActive, 0x20);
    bit(s.saveFlags[kSaveWindowPosition], 0x40);
    bit(s.saveFlags[kSaveWindowMode], 0x80);
    bit(s.present, 0x100);
    bit(s.saveFlags[kSaveSoundPosition], 0x200);
    bit(s.systemCursorShown, 0x400);
    bit(s.saveFlags[kSaveMoviePosition], 0x800);
    bit(s.errorIgnore, 0x1000);
    bit(s.trayIcon, 0x2000);
    bit(s.windowShown, 0x4000);
    if (!file.Write("%i%c%c%c%i%i%c%i%i", s.nameCounter, s.clearColor[0], s.clearColor[1],
                    s.clearColor[2], x, y, s.screenMode, s.frameRate, mask) ||
        !SaveString(file, ScriptName(current))
#ifdef QV_RELEASE
        || !SaveString(file, s.releaseLogName) || !SaveString(file, s.releaseErrorTitle) ||
        !SaveString(file, s.releaseErrorMessage)
#endif
        || !SaveString(file, s.title))
        return SaveFailed("QVSaveLoad::Save(2-4) システムのセーブに失敗\n");
    if (s.trayIcon && !SaveString(file, s.trayTip))
        return SaveFailed("QVSaveLoad::Save(2-6) ツールチップのセーブに失敗\n");
    return true;
}

#ifndef QV_RELEASE
bool QVSaveLoad::SaveCommandAliases(QVFile& file) {
    uint32_t count = QVCommand::GetNewCommandCount();
    if (!file.Write("%i", count))
        return SaveFailed("QVSaveLoad::Save(9-1) コマンド数のセーブに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        QVCommandId id = 0;
        std::string name;
        if (!QVCommand::GetNewCommand(n, &id, &name))
            return SaveFailed("QVSaveLoad::Save(9-2) コマンドの取得に失敗\n");
        if (!SaveString(file, name) || !file.Write("%i", static_cast<int32_t>(id)))
            return SaveFailed("QVSaveLoad::Save(9-3) コマンドのセーブに失敗\n");
    }
    return true;
}
#endif

// The loop stack is written top first. A call moves its caller's loop positions into the call
// frame, which has no field for them; so they follow the running level's own positions, newest
// frame first, as if the calls had kept one stack. A reader that counts the loop blocks in each
// frame's block stack finds every caller's positions again; one that does not sees extra entries
// below the running level's, which its loops never reach.
bool QVSaveLoad::SaveExecution(QVFile& file) {
    const QVReaderState& r = QVCommand::State();
    const auto& frames = QVFunction::State().frames;
    if (!file.Write("%i", r.waitCounter))
        return SaveFailed("QVSaveLoad::Save(10-2) コマンド待ち時間のセーブに失敗\n");
#ifdef QV_RELEASE
    if (!file.Write("%i", static_cast<int32_t>(frames.size())))
        return SaveFailed("QVSaveLoad::Save(10-10) 関数スタック数のセーブに失敗\n");
    for (const QVCallFrame& frame : frames)
        if (!SaveString(file, ScriptName(frame.script)) ||
            !file.Write("%i%c", frame.line, frame.selection))
            return SaveFailed("QVSaveLoad::Save(10-14) 関数スタックデータのセーブに失敗\n");
    return true;
#else
    if (!SaveBlocks(file, r.blocks, "QVSaveLoad::Save(10-3) スキップフラグ数のセーブに失敗\n",
                    "QVSaveLoad::Save(10-4) スキップフラグのセーブに失敗\n"))
        return false;
    if (r.labelSearch) {
        if (!file.Write("%c", 1) || !SaveString(file, r.searchLabel))
            return SaveFailed("QVSaveLoad::Save(10-5) ラベルのセーブに失敗\n");
    } else if (!file.Write("%c", 0)) {
        return SaveFailed("QVSaveLoad::Save(10-6) goto スキップフラグのセーブに失敗\n");
    }
    size_t loops = r.loops.size();
    for (const QVCallFrame& frame : frames) loops += frame.loops.size();
    if (!file.Write("%i", static_cast<int32_t>(loops)))
        return SaveFailed("QVSaveLoad::Save(10-7) ループスタック数のセーブに失敗\n");
    auto saveLoops = [&file](const std::deque<uint32_t>& stack) {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (!file.Write("%i", *it)) return false;
        return true;
    };
    bool ok = saveLoops(r.loops);
    for (auto frame = frames.rbegin(); ok && frame != frames.rend(); ++frame)
        ok = saveLoops(frame->loops);
    if (!ok) return SaveFailed("QVSaveLoad::Save(10-8) ループスタック要素のセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(frames.size())))
        return SaveFailed("QVSaveLoad::Save(10-10) 関数スタック数のセーブに失敗\n");
    for (const QVCallFrame& frame : frames) {
        if (!SaveBlocks(file, frame.blocks,
                        "QVSaveLoad::Save(10-11) スタックフラグ数のセーブに失敗\n",
                        "QVSaveLoad::Save(10-12) スキップフラグのセーブに失敗\n"))
            return false;
        if (!SaveString(file, ScriptName(frame.script)) || !SaveFrameState(file, frame))
            return SaveFailed("QVSaveLoad::Save(10-14) 関数スタックデータのセーブに失敗\n");
    }
    if (!SaveString(file, r.searchFunction))
        return SaveFailed("QVSaveLoad::Save(10-15) 検索中関数名のセーブに失敗\n");
    return true;
#endif
}

bool QVSaveLoad::SaveVariables(QVFile& file) {
    if (!SaveVariable(file, true) || !SaveLocalVariable(file))
        return SaveFailed("QVSaveLoad::Save(14-2) 通常変数のセーブに失敗\n");
    return true;
}

bool QVSaveLoad::SaveFunctions(QVFile& file) {
    const QVFunction::CallState& f = QVFunction::State();
#ifndef QV_RELEASE
    if (!file.Write("%i", static_cast<int32_t>(f.declared.size())))
        return SaveFailed("QVSaveLoad::Save(16-1) 関数マップ数のセーブに失敗\n");
    for (const auto& [name, data] : f.declared)
        if (!SaveString(file, name) || !SaveString(file, QVTitlePath::ToSaved(data.file)))
            return SaveFailed("QVSaveLoad::Save(16-2) 関数マップ要素のセーブに失敗\n");
#endif
    if (!file.Write("%i", static_cast<int32_t>(f.callKinds.size())))
        return SaveFailed("QVSaveLoad::Save(16-4) 関数コールタイプ数のセーブに失敗\n");
    for (uint32_t kind : f.callKinds)
        if (!file.Write("%c", kind))
            return SaveFailed("QVSaveLoad::Save(16-6) 関数コールタイプのセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(f.arguments.size())))
        return SaveFailed("QVSaveLoad::Save(16-8) 関数パラメータ数のセーブに失敗\n");
    for (const std::vector<QVElement>& list : f.arguments) {
        if (!file.Write("%i", static_cast<int32_t>(list.size())))
            return SaveFailed("QVSaveLoad::Save(16-10) 関数 1 つ分のパラメータ数のセーブに失敗\n");
        for (const QVElement& e : list)
            if (!file.Write("%c%d", e.type, e.number) || !SaveString(file, e.text)
#ifndef QV_RELEASE
                || !SaveString(file, e.source)
#endif
            )
                return SaveFailed(
                    "QVSaveLoad::Save(16-12) 関数 1 つ分のパラメータのセーブに失敗\n");
    }
    return true;
}

bool QVSaveLoad::SaveTimeEvents(QVFile& file) {
    const QVEvent::Table& events = QVEvent::GetTable();
    if (!file.Write("%i", static_cast<int32_t>(events.size())))
        return SaveFailed("QVSaveLoad::Save(20-2) イベント数のセーブに失敗\n");
    for (const auto& [name, event] : events)
        if (!SaveString(file, name) ||
            !file.Write("%i%i%c", event->interval, event->counter, event->state) ||
            !SaveString(file, event->function))
            return SaveFailed("QVSaveLoad::Save(20-6) イベントデータのセーブに失敗\n");
    return true;
}

// [SECTION] driver and workers

namespace QVSaveLoad {
namespace {

// The sections in stream order.
struct SectionWriter {
    int number;
    bool (*write)(QVFile&, SaveIndex&);
};
constexpr SectionWriter kSections[] = {
    {1, [](QVFile& f, SaveIndex&) { return SaveScripts(f); }},
    {2, [](QVFile& f, SaveIndex&) { return SaveSystem(f); }},
    {3, [](QVFile& f, SaveIndex&) { return SaveLayers(f); }},
    {4, [](QVFile& f, SaveIndex&) { return SaveAnimations(f); }},
    {19, [](QVFile& f, SaveIndex&) { return SaveMousePointer(f); }},
    {5, [](QVFile& f, SaveIndex& i) { return SaveKeyGroups(f, i); }},
    {6, [](QVFile& f, SaveIndex& i) { return SaveKeyWait(f, i); }},
    {7, [](QVFile& f, SaveIndex& i) { return SaveButtons(f, i); }},
    {8, [](QVFile& f, SaveIndex& i) { return SaveBars(f, i); }},
#ifndef QV_RELEASE
    {9, [](QVFile& f, SaveIndex&) { return SaveCommandAliases(f); }},
#endif
    {10, [](QVFile& f, SaveIndex&) { return SaveExecution(f); }},
    {11, [](QVFile& f, SaveIndex&) { return SaveSounds(f); }},
    {12, [](QVFile& f, SaveIndex& i) { return SaveTexts(f, i); }},
    {13, [](QVFile& f, SaveIndex&) { return SaveTextLog(f); }},
    {14, [](QVFile& f, SaveIndex&) { return SaveVariables(f); }},
    {15, [](QVFile& f, SaveIndex& i) { return SaveSelect(f, i); }},
    {16, [](QVFile& f, SaveIndex&) { return SaveFunctions(f); }},
    {17, [](QVFile& f, SaveIndex&) { return SaveMovies(f); }},
    {20, [](QVFile& f, SaveIndex&) { return SaveTimeEvents(f); }},
    {21, [](QVFile& f, SaveIndex&) { return SaveMenus(f); }},
    {22, [](QVFile& f, SaveIndex&) { return SaveToolHints(f); }},
};

std::function<void(const std::string&, const SectionStarts&)> g_saveWatch;

}  // namespace
}  // namespace QVSaveLoad

void QVSaveLoad::SetSaveWatch(
    std::function<void(const std::string& path, const SectionStarts& starts)> watch) {
    g_saveWatch = std::move(watch);
}

bool QVSaveLoad::SaveState(QVFile& file, SectionStarts* starts) {
    // A save is about as long as the one before it: room for that at once spares the content
    // its growing copies.
    static size_t lastSize = 0;
    file.Reserve(file.GetContent().size() + lastSize + lastSize / 8);
    SaveIndex index;
    for (const SectionWriter& section : kSections) {
        if (starts) starts->emplace_back(section.number, file.GetContent().size());
        if (!section.write(file, index)) return false;
    }
    lastSize = file.GetContent().size();
    return true;
}

namespace {

// Opens the file object for a save: only the name and mode are recorded, nothing touches the
// disk until the close.
bool OpenForSave(QVFile& file, const std::string& path, const char* message) {
    if (file.Open(kFileWrite | kFileCreate | kFileBinary, path.c_str())) return true;
#ifdef QV_RELEASE
    ReportInternalError("QVFile::FOpen(5)\n");
#else
    ReportError(
        "\"%s\" "
        "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n",
        path.c_str());
#endif
    return QVSaveLoad::SaveFailed(message);
}

// Scrambles and writes the whole file; a failed write leaves whatever the path held before.
bool CloseSave(QVFile& file, const char* message) {
    if (file.EncryptionFileClose()) return true;
    file.Reset();
    return QVSaveLoad::SaveFailed(message);
}

}  // namespace

bool QVSaveLoad::Save(const std::string& path) {
    QVFile file;
    if (!OpenForSave(file, path, "QVSaveLoad::Save(2) ファイルオープンに失敗\n")) return false;
    SectionStarts starts;
    if (!SaveState(file, g_saveWatch ? &starts : nullptr)) {
        file.FileClose(false);
        return SaveFailed("QVSaveLoad::Save(4) ファイルへの書き出しに失敗\n");
    }
    if (!CloseSave(file, "QVSaveLoad::Save(6) ファイルクローズに失敗\n")) return false;
    if (g_saveWatch) g_saveWatch(path, starts);
    return true;
}

bool QVSaveLoad::SaveGlobal(const std::string& path) {
    QVFile file;
    if (!OpenForSave(file, path, "QVSaveLoad::SaveGlobal(2) ファイルオープンに失敗\n"))
        return false;
    if (!SaveVariable(file, false)) {
        file.FileClose(false);
        return SaveFailed("QVSaveLoad::SaveGlobal(4) グローバル変数のセーブに失敗\n");
    }
    return CloseSave(file, "QVSaveLoad::SaveGlobal(6) ファイルクローズに失敗\n");
}
