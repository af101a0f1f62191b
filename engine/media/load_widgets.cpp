// The load's input, widget, sound and movie sections: key groups and input flags (5), the key
// wait (6), buttons and button groups (7), bars (8), sounds (11), the select settings and the
// running selection list (15), movies (17), menus and accelerators (21), tool hints (22).
//
// Index
//   [SECTION] input
//   [SECTION] buttons and bars
//   [SECTION] sounds and movies
//   [SECTION] selections
//   [SECTION] menus and tool hints
#include "engine/display/text.h"
#include "engine/media/movie.h"
#include "engine/media/save_load.h"
#include "engine/media/sound.h"
#include "engine/script/command.h"
#include "engine/script/system.h"
#include "engine/script/title_path.h"
#include "engine/widgets/bar.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/select.h"
#include "engine/widgets/tool_hint.h"
#include "library/core/vesk_vmr9.h"
#include "shared/qv_file.h"

using QVSaveLoad::Fields;
using QVSaveLoad::kGone;
using QVSaveLoad::LoadFailed;
using QVSaveLoad::LoadIndex;
using QVSaveLoad::LoadQVImage;
using QVSaveLoad::LoadQVKeyGroupSet;
using QVSaveLoad::LoadRECT;
using QVSaveLoad::LoadString;
using QVSaveLoad::LoadVESKRECT;
using QVSaveLoad::ReadCount;

// [SECTION] input

bool QVSaveLoad::LoadKeyGroups(QVFile& file, LoadIndex& index) {
    // Each group is created as soon as its name and key codes are known, then filled in place from
    // the rest of its record. A failure part-way returns at once, and the groups made so far stay;
    // nothing here takes them back.
    uint32_t count = 0;
    // The last argument of ReadCount is the least number of bytes one entry takes in the stream.
    // It has to be kept in step with the fields read below: a value larger than the true minimum
    // could turn down a good save.
    if (!ReadCount(file, count, 46))
        return LoadFailed("QVSaveLoad::Load(5-2) キーグループ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        uint32_t position = 0, keys = 0;
        if (!LoadString(file, name) || !Fields(file, "%i", &position) || !ReadCount(file, keys, 1))
            return LoadFailed(
                "QVSaveLoad::Load(5-4) キーグループ名、キーグループ ID "
                "もしくはキーコード数のロードに失敗\n");
        QVKeyGroup* g = QVInput::CreateKeyGroup(name);
        if (!g) return LoadFailed("QVSaveLoad::Load(5-6) キーグループの作成に失敗\n");
        // Key codes are one byte each, hence the minimum of 1 given to ReadCount above. A group
        // with no keys skips the loop and is still kept, so that its position stays known to the
        // index.
        for (uint32_t k = 0; k < keys; ++k) {
            uint8_t code = 0;
            if (!Fields(file, "%c", &code))
                return LoadFailed("QVSaveLoad::Load(5-8) キーコードのロードに失敗\n");
            g->AddKey(code);
        }
        uint8_t flags = 0;
        if (!Fields(file, "%c%i%i%i%i%c", &g->state, &g->lockInterval, &g->lockCounter,
                    &g->dpushInterval, &g->dpushCounter, &flags))
            return LoadFailed("QVSaveLoad::Load(5-10) キーグループデータのロードに失敗\n");
        // The two flags share one byte: bit 0 is allKeys, bit 1 is dpushPending. The shift brings
        // bit 1 down to 0 or 1, so flags of 2 gives allKeys 0 and dpushPending 1.
        g->allKeys = flags & 1;
        g->dpushPending = (flags >> 1) & 1;
        for (std::string& function : g->functions)
            if (!LoadString(file, function))
                return LoadFailed(
                    "QVSaveLoad::Load(5-12) キーグループのコール関数のロードに失敗\n");
        // Files the group under its saved position. The key waits, buttons, button groups and
        // select settings read their key sets with this index, so the key groups have to be loaded
        // before them.
        index.keyGroups[position] = g;
    }
    uint8_t valid = 0;
    if (!Fields(file, "%c", &valid))
        return LoadFailed("QVSaveLoad::Load(5-14) 入力許可フラグのロードに失敗\n");
    QVInput::Data& in = QVInput::State();
    // One byte carries four permissions in bits 2 to 5; bits 0 and 1 are not looked at. A value of
    // 0x2C (0x20 + 0x8 + 0x4) permits keys and clicks 0 and 2, and forbids click 1.
    in.keyValid = valid & 0x4;
    in.clickValid[0] = valid & 0x8;
    in.clickValid[1] = valid & 0x10;
    in.clickValid[2] = valid & 0x20;
    return true;
}

// Reads the flags and the key set into locals and touches the reader state only once both are in,
// so a failed read leaves the current wait as it was.
bool QVSaveLoad::LoadKeyWait(QVFile& file, const LoadIndex& index) {
    QVReaderState& r = QVCommand::State();
    uint8_t flags = 0;
    QVKeySet keys;
    if (!Fields(file, "%c", &flags) || !LoadQVKeyGroupSet(file, index, keys))
        return LoadFailed("QVSaveLoad::Load(6-2) キーウェイトのロードに失敗\n");
    r.waitKeys = keys;
    r.keyWaitActive = flags & 0x2;
    // Hold counts only while a wait is active: flags of 3 sets both, 2 sets the wait alone, and 1
    // sets neither.
    r.keyWaitHold = r.keyWaitActive && (flags & 0x1);
    return true;
}

// [SECTION] buttons and bars

namespace {

// Reads `count` images in a row into the caller's array, each reset first so that nothing from
// earlier use shows through. It reports no message of its own: buttons and bars call it, and each
// caller fails with the message of its own section.
bool LoadImages(QVFile& file, const LoadIndex& index, QVImage* images, int count) {
    for (int k = 0; k < count; ++k) {
        images[k] = QVImage{};
        if (!LoadQVImage(file, index, images[k])) return false;
    }
    return true;
}

// The button types a stream can hold; any other fails the load, as no button can be made of it.
bool LoadButton(QVFile& file, LoadIndex& index) {
    // The whole record is read into locals before CreateButton is called, so a stream that ends
    // early or holds an unknown type fails without leaving a half-filled button behind.
    std::string name;
    uint32_t id = 0;
    uint8_t type = 0;
    if (!LoadString(file, name) || !Fields(file, "%i%c", &id, &type))
        return LoadFailed("QVSaveLoad::Load(7-4) ボタンデータ 1 のロードに失敗\n");
    QVImage images[5];
    if (!LoadImages(file, index, images, 5))
        return LoadFailed("QVSaveLoad::Load(7-6) ボタンイメージのロードに失敗\n");
    uint8_t shown = 0, hasRect = 0;
    if (!Fields(file, "%c", &shown))
        return LoadFailed("QVSaveLoad::Load(7-8) 現在のイメージ ID のロードに失敗\n");
    if (!Fields(file, "%c", &hasRect))
        return LoadFailed("QVSaveLoad::Load(7-10) 範囲ボタンフラグのロードに失敗\n");
    // The rectangle is in the stream only when hasRect is not zero. Without it the zeros here are
    // not used either, as CreateButton is then given a null pointer.
    VESKRECT rect{0, 0, 0, 0};
    if (hasRect && !LoadVESKRECT(file, rect))
        return LoadFailed("QVSaveLoad::Load(7-12) ボタン範囲のロードに失敗\n");
    std::string functions[7];
    for (std::string& f : functions)
        if (!LoadString(file, f))
            return LoadFailed("QVSaveLoad::Load(7-14) ボタン関数名のロードに失敗\n");
    QVKeySet keys;
    uint32_t fadeTime = 0;
    double onAlpha = 0, offAlpha = 0;
    // The latched byte is in the record of both button types and has to be read for both, or the
    // next record would start one byte off. Only a latch button uses it.
    uint8_t state = 0, stay = 0, latched = 0;
    if (!LoadQVKeyGroupSet(file, index, keys) ||
        !Fields(file, "%i%d%d%c%c%c", &fadeTime, &onAlpha, &offAlpha, &state, &stay, &latched))
        return LoadFailed("QVSaveLoad::Load(7-16) ボタンデータのロードに失敗\n");
    // Five null picture names: the button is created without pictures and receives the images read
    // from the stream further down.
    static const std::string* const kNoPictures[5] = {};
    bool latch = type == kSwitchLatch;
    if (type != kSwitchMoment && !latch)
        return LoadFailed("QVSaveLoad::Load(7-18) モーメントボタンの作成に失敗\n");
    QVSwitch* b = CreateButton(name, kNoPictures, hasRect ? &rect : nullptr, type);
    if (!b)
        return LoadFailed(latch ? "QVSaveLoad::Load(7-20) ラッチボタンの作成に失敗\n"
                                : "QVSaveLoad::Load(7-18) モーメントボタンの作成に失敗\n");
    // The cast relies on CreateButton returning a QVLatchButton for kSwitchLatch, the only type
    // that sets `latch`.
    if (latch) static_cast<QVLatchButton*>(b)->latched = latched & 1;
    // Name and pointer are both kept under the saved id, because the users differ: groups need the
    // pointer, selection items the name, and bars both.
    index.buttons[id] = {name, b};
    b->keys = keys;
    for (int k = 0; k < 5; ++k) b->images[k] = images[k];
    // A saved image number past kImgOffPoint becomes kImgInvalid, so that no number beyond the
    // known images gets into the button.
    b->shown = shown <= kImgOffPoint ? int{shown} : int{kImgInvalid};
    b->fadeTime = fadeTime;
    b->onAlpha = onAlpha;
    b->offAlpha = offAlpha;
    b->state = state;
    b->stay = stay;
    for (int k = 0; k < 7; ++k) b->functions[k] = functions[k];
    return true;
}

// The insertions move the group's pointer; the saved one is put back after the last member.
bool LoadButtonGroup(QVFile& file, const LoadIndex& index) {
    std::string name;
    if (!LoadString(file, name))
        return LoadFailed("QVSaveLoad::Load(7-24) ボタングループ名のロードに失敗\n");
    QVButtonGroup* g = nullptr;
    if (!QVButton::CreateButtonGroup(name, &g))
        return LoadFailed("QVSaveLoad::Load(7-26) ボタングループの作成に失敗\n");
    int32_t pointer = 0;
    uint8_t flags = 0;
    // The key sets go straight into the new group, in the order previous, next. The pointer waits
    // in a local, since filling the group below would move it.
    if (!LoadQVKeyGroupSet(file, index, g->previous) || !LoadQVKeyGroupSet(file, index, g->next) ||
        !Fields(file, "%i%c", &pointer, &flags))
        return LoadFailed("QVSaveLoad::Load(7-28) ボタングループデータ 1 のロードに失敗\n");
    g->loop = flags & 1;
    g->mouseMove = (flags >> 1) & 1;
    uint32_t members = 0;
    if (!ReadCount(file, members, 4))
        return LoadFailed(
            "QVSaveLoad::Load(7-30) ボタングループに登録されているボタン数のロードに失敗\n");
    // Members are stored as button ids in slot order, and the k-th id goes to slot k. An id that
    // no loaded button has fails the load, as a gap would shift the meaning of the saved pointer.
    for (uint32_t k = 0; k < members; ++k) {
        uint32_t id = 0;
        if (!Fields(file, "%i", &id))
            return LoadFailed("QVSaveLoad::Load(7-32) ボタン ID のロードに失敗\n");
        auto it = index.buttons.find(id);
        if (it == index.buttons.end())
            return LoadFailed("QVSaveLoad::Load(7-34) 不正なボタン ID が含まれていた\n");
        QVButton::SetGroupButton(*g, k, it->second.second);
    }
    g->pointer = pointer;
    return true;
}

}  // namespace

// Buttons come first and groups second, as in the stream: a group finds its members through
// index.buttons, which LoadButton fills.
bool QVSaveLoad::LoadButtons(QVFile& file, LoadIndex& index) {
    uint32_t count = 0;
    // The smallest button: empty name and functions, no rectangle, no keys (91 bytes).
    if (!ReadCount(file, count, 91))
        return LoadFailed("QVSaveLoad::Load(7-2) ボタン数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n)
        if (!LoadButton(file, index)) return false;
    // The smallest group is 21 bytes: an empty name (4), two empty key sets (4 each), the pointer
    // and flags (5) and a member count of zero (4).
    if (!ReadCount(file, count, 21))
        return LoadFailed("QVSaveLoad::Load(7-22) ボタングループ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n)
        if (!LoadButtonGroup(file, index)) return false;
    return true;
}

// A bar names its knob by the button's name too: releasing the bar releases the knob by it.
bool QVSaveLoad::LoadBars(QVFile& file, const LoadIndex& index) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 76))
        return LoadFailed("QVSaveLoad::Load(8-2) バー数のロードに失敗\n");
    // As with buttons, a bar's record is read completely, the optional track rectangle included,
    // before the bar is created. The flags decide what counts: 0x1 dragging, 0x2 valid, 0x4 a
    // track rectangle follows, 0x8 the knob id is in use. Flags of 0xB thus means a valid bar with
    // a knob, being dragged, with no track in the stream.
    for (uint32_t n = 0; n < count; ++n) {
        std::string name, function;
        uint32_t knob = 0, fadeTime = 0;
        double maximum = 0, minimum = 0, value = 0, onAlpha = 0, offAlpha = 0;
        uint8_t flags = 0;
        QVImage images[3];
        VESKRECT fillSource{0, 0, 0, 0}, track{0, 0, 0, 0};
        if (!LoadString(file, name) ||
            !Fields(file, "%i%d%d%d%i%d%d%c", &knob, &maximum, &minimum, &value, &fadeTime,
                    &onAlpha, &offAlpha, &flags) ||
            !LoadImages(file, index, images, 3) || !LoadVESKRECT(file, fillSource) ||
            !LoadString(file, function))
            return LoadFailed("QVSaveLoad::Load(8-4) バーデータのロードに失敗\n");
        // The track is read after the function name and only when its flag is set. Reading it
        // without the flag would eat the first 16 bytes of the next record.
        if ((flags & 0x4) && !LoadVESKRECT(file, track))
            return LoadFailed("QVSaveLoad::Load(8-6) バー描画範囲のロードに失敗\n");
        // Seven empty names, as the images and the function come from the stream and are assigned
        // after the bar is made.
        static const std::string kNoNames[7];
        QVBarRecord* b = QVBar::CreateSlideBar(name, kNoNames, true);
        if (!b) return LoadFailed("QVSaveLoad::Load(8-8) バーの作成に失敗\n");
        // The end iterator stands for "no knob", both when flag 0x8 is clear and when the id is
        // not in the index. Unlike a button group, a bar with an unknown id still loads and is
        // simply not given a knob.
        auto button = (flags & 0x8) ? index.buttons.find(knob) : index.buttons.end();
        if (button != index.buttons.end()) {
            b->knob = button->second.second;
            b->knobName = button->second.first;
        }
        b->back = images[0];
        b->fill = images[1];
        b->invalidBack = images[2];
        b->function = function;
        b->maximum = maximum;
        b->minimum = minimum;
        b->value = value;
        b->fadeTime = fadeTime;
        b->onAlpha = onAlpha;
        b->offAlpha = offAlpha;
        // The rectangle is allocated only when the stream held one; `track` is a pointer so that
        // its absence can be told from an empty rectangle.
        if (flags & 0x4) b->track = std::make_unique<VESKRECT>(track);
        b->fillSource = fillSource;
        b->dragging = flags & 0x1;
        b->valid = (flags >> 1) & 1;
    }
    return true;
}

// [SECTION] sounds and movies

namespace {

// Reads nine floats, 36 bytes: value, current and step for volume, then pan, then speed. It is a
// template because sounds and movies have separate fade types with the same fields. Whether a fade
// is running is not part of these floats; it comes later in the record's flag byte (SetFadeFlags).
template <typename Fade>
bool LoadFades(QVFile& file, Fade& volume, Fade& pan, Fade& speed) {
    return Fields(file, "%f%f%f%f%f%f%f%f%f", &volume.value, &volume.current, &volume.step,
                  &pan.value, &pan.current, &pan.step, &speed.value, &speed.current, &speed.step);
}

// Bits 0 to 2 say which fades were running: flags of 5 means volume and speed are active and pan
// is not. Higher bits are left for the caller; sounds use 0x8 themselves.
template <typename Fade>
void SetFadeFlags(uint8_t flags, Fade& volume, Fade& pan, Fade& speed) {
    volume.active = flags & 0x1;
    pan.active = flags & 0x2;
    speed.active = flags & 0x4;
}

// The level to hand to the player now: the point reached while a fade runs, else the settled
// value. With value 1.0 and current 0.4 it gives 0.4 for an active fade and 1.0 otherwise.
template <typename Fade>
float Level(const Fade& fade) {
    return fade.active ? fade.current : fade.value;
}

}  // namespace

// A sound saved playing plays again, one saved paused is started and paused, so that the next
// pause resumes it; the position is set after the start, which would rewind it.
bool QVSaveLoad::LoadSounds(QVFile& file) {
    uint32_t count = 0;
    // The smallest sound: empty name and file name (58 bytes).
    if (!ReadCount(file, count, 58))
        return LoadFailed("QVSaveLoad::Load(11-2) サウンド数のロードに失敗\n");
    // The setting decides only whether the position is applied. The position is in every record
    // and is read either way, which keeps the stream in step.
    const bool keepPosition = QVSystem::State().saveFlags[kSaveSoundPosition];
    for (uint32_t n = 0; n < count; ++n) {
        std::string name, fileName;
        uint8_t state = 0, flags = 0;
        int32_t loops = 0;
        double position = 0;
        QVSoundFade volume, pan, speed;
        if (!LoadString(file, name) || !LoadString(file, fileName) ||
            !Fields(file, "%c%i", &state, &loops) || !LoadFades(file, volume, pan, speed) ||
            !Fields(file, "%d%c", &position, &flags))
            return LoadFailed("QVSaveLoad::Load(11-4) サウンドデータのロードに失敗\n");
        // The saved name is turned back into a usable path before the file is opened. An empty one
        // is passed on as null, for a sound that has no file.
        fileName = QVTitlePath::FromSaved(fileName);
        QVSoundEntry entry;
        if (!QVSound::CreateFromFile(fileName.empty() ? nullptr : fileName.c_str(), name,
                                     (flags & 0x8) ? 1 : 0, &entry))
            return LoadFailed("QVSaveLoad::Load(11-6) サウンドの作成に失敗\n");
        QVSound& s = entry->second;
        s.volume = volume;
        s.pan = pan;
        s.speed = speed;
        // This has to come after the three fades are copied in: the copies carry the active flags
        // of the locals, which the stream did not set, and would overwrite these.
        SetFadeFlags(flags, s.volume, s.pan, s.speed);
        s.state = state;
        // Play is given one more than the saved loop count, so 0 gives Play(1) and 2 gives
        // Play(3). The saved count itself is written back below.
        if (state == kSoundPlaying || state == kSoundPaused) s.Play(loops + 1);
        // A sound without a file has no position to go to, so the saved one is skipped for it.
        if (keepPosition && !fileName.empty()) s.SetPosition(position);
        if (state == kSoundPaused) s.Pause();
        // State and loop count are written last, so that the saved values stand whatever Play and
        // Pause have set.
        s.state = state;
        s.loops = loops;
    }
    return true;
}

// Follows the same course as LoadSounds, but the levels are sent to the player here and a movie
// that cannot be started fails the load.
bool QVSaveLoad::LoadMovies(QVFile& file) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 70))
        return LoadFailed("QVSaveLoad::Load(17-2) ムービー数のロードに失敗\n");
    const bool keepPosition = QVSystem::State().saveFlags[kSaveMoviePosition];
    for (uint32_t n = 0; n < count; ++n) {
        std::string name, fileName;
        int32_t loops = 0, rect[4];
        uint8_t state = 0, flags = 0;
        double position = 0;
        QVMovieFade volume, pan, speed;
        // Loop count and state come in the opposite order to a sound record: here the four-byte
        // count first, then the state byte. The two record layouts cannot be swapped or merged as
        // they stand.
        if (!LoadString(file, name) || !LoadString(file, fileName) ||
            !Fields(file, "%i%c", &loops, &state) || !LoadFades(file, volume, pan, speed) ||
            !Fields(file, "%d%c", &position, &flags) || !LoadRECT(file, rect))
            return LoadFailed("QVSaveLoad::Load(17-4) ムービーデータのロードに失敗\n");
        fileName = QVTitlePath::FromSaved(fileName);
        if (!QVMovie::CreateFromFile(fileName.empty() ? nullptr : fileName.c_str(), name, rect[0],
                                     rect[1], rect[2], rect[3]))
            return LoadFailed("QVSaveLoad::Load(17-6) ムービー作成に失敗\n");
        // Creation hands back no movie, so it is fetched from the movie table by the name it was
        // just created under.
        QVMovie& m = QVMovie::Movies().find(name)->second;
        m.volume = volume;
        m.pan = pan;
        m.speed = speed;
        SetFadeFlags(flags, m.volume, m.pan, m.speed);
        // Volume, pan and speed are set before Play, so that the movie does not start at other
        // levels. A fade that was running resumes from the point it had reached.
        VeskVMR9::SetVolume(m.movie, Level(m.volume));
        VeskVMR9::SetPan(m.movie, Level(m.pan));
        VeskVMR9::SetSpeed(m.movie, Level(m.speed));
        m.state = state;
        // A paused movie is started too and paused again below, after its position is restored.
        // Movies in any other state are left unstarted.
        if ((state == QVMovie::Playing || state == QVMovie::Paused) && !VeskVMR9::Play(m.movie))
            return LoadFailed("QVSaveLoad::Load(17-8) ムービーの再生に失敗\n");
        if (keepPosition) m.RestorePosition(position);
        if (state == QVMovie::Paused) VeskVMR9::Pause(m.movie);
        m.loopCounter = loops;
    }
    return true;
}

// [SECTION] selections

namespace {

// Reads a list of lists, where each row has its own length. A row of zero settings is kept as an
// empty row, so that later rows keep their numbers. Rows of 3 and 0 settings take 4 + (4 + 36) + 4
// = 48 bytes at 12 bytes a setting. Rows are appended, so the table has to be empty on entry.
bool LoadMotionTable(QVFile& file, std::vector<std::vector<QVSelectMotion>>& table) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 4))
        return LoadFailed(
            "QVSaveLoad::LoadSelectMoveSettingList(2) 選択肢開始動作設定数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t settings = 0;
        if (!ReadCount(file, settings, 12))
            return LoadFailed(
                "QVSaveLoad::LoadSelectMoveSettingList(4) 選択肢開始動作設定数 2 "
                "のロードに失敗\n");
        std::vector<QVSelectMotion> entry(settings);
        for (QVSelectMotion& m : entry)
            if (!QVSaveLoad::LoadSelectMoveSetting(file, m))
                return LoadFailed(
                    "QVSaveLoad::LoadSelectMoveSettingList(6) "
                    "選択肢開始動作設定データのロードに失敗\n");
        table.push_back(std::move(entry));
    }
    return true;
}

// The same shape as LoadMotionTable, with layouts of at least 48 bytes in place of settings of 12.
// It appends as well and needs an empty table.
bool LoadLayoutTable(QVFile& file, std::vector<std::vector<QVSelectLayout>>& table) {
    uint32_t count = 0;
    if (!ReadCount(file, count, 4))
        return LoadFailed("QVSaveLoad::LoadSelectRectList(2) 選択肢開始動作範囲数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t layouts = 0;
        if (!ReadCount(file, layouts, 48))
            return LoadFailed(
                "QVSaveLoad::LoadSelectRectList(4) 選択肢開始動作範囲数2のロードに失敗\n");
        std::vector<QVSelectLayout> entry(layouts);
        for (QVSelectLayout& l : entry)
            if (!QVSaveLoad::LoadSelectRect(file, l))
                return LoadFailed(
                    "QVSaveLoad::LoadSelectRectList(6) 選択肢開始動作範囲 1 のロードに失敗\n");
        table.push_back(std::move(entry));
    }
    return true;
}

bool LoadSelectStyle(QVFile& file, QVSelectMgr::Data& d, const LoadIndex& index) {
    QVSelectSetting& s = d.style;
    uint32_t flags = 0;
    uint8_t rubyArrangement = 0;
    // The && chain runs from left to right, so the order of its terms is the order of the stream,
    // and the first failure stops it. The values go straight into the manager's data: after a
    // failure those already read remain set. The caller gives the message.
    if (!(LoadMotionTable(file, d.appear) && LoadMotionTable(file, d.disappear) &&
          LoadLayoutTable(file, d.layouts) && LoadQVKeyGroupSet(file, index, d.decide) &&
          LoadQVKeyGroupSet(file, index, d.next) && LoadQVKeyGroupSet(file, index, d.previous) &&
          LoadString(file, s.face) &&
          Fields(file, "%f%f%i%i%c%c%f%f%f%f%i%f%f%i%i%i%i%i", &d.offsetX, &d.offsetY, &s.size,
                 &s.color, &s.form, &s.arrangement, &s.charaSpace, &s.lineSpace, &s.autoLineSpace,
                 &s.lineSize, &s.shadowColor, &s.shadowX, &s.shadowY, &s.angles[0], &s.angles[1],
                 &s.angles[2], &s.tabSize, &flags) &&
          LoadString(file, s.rubyFace) &&
          Fields(file, "%i%i%c%i%f%f", &s.rubySize, &s.rubyColor, &rubyArrangement,
                 &s.rubyShadowColor, &s.rubyShadowX, &s.rubyShadowY)))
        return false;
    // Read through a one-byte local because %c fills a single byte; the assignment then converts
    // it to the field's own type.
    s.rubyArrangement = rubyArrangement;
    // Turns a masked bit into 0 or 1. A plain `flags & b` would be cut to eight bits: 0x8000, the
    // bit of rubyOn, would come out as 0 and the setting would be lost.
    auto bit = [flags](uint32_t b) -> uint8_t { return (flags & b) ? 1 : 0; };
    d.loop = bit(0x2);
    d.active = bit(0x8);
    d.layoutFixed = bit(0x10);
    s.bold = bit(0x20);
    s.italic = bit(0x40);
    s.antialias = bit(0x80);
    s.proportional = bit(0x100);
    s.forceFullWidth = bit(0x200);
    d.mouseMove = bit(0x400);
    s.rubyBold = bit(0x1000);
    s.rubyItalic = bit(0x2000);
    s.rubyAntialias = bit(0x4000);
    s.rubyOn = bit(0x8000);
    return true;
}

// An image led by a flag byte: 1 means the image follows, anything else means there is none, and
// `image` is then left as it was. Both messages are passed in, since the two callers differ in
// their step numbers.
bool LoadOptionalImage(QVFile& file, const LoadIndex& index, std::unique_ptr<QVImage>& image,
                       const char* flagMessage, const char* imageMessage) {
    uint8_t flag = 0;
    if (!Fields(file, "%c", &flag)) return LoadFailed(flagMessage);
    if (flag != 1) return true;
    image = std::make_unique<QVImage>();
    if (!LoadQVImage(file, index, *image)) return LoadFailed(imageMessage);
    return true;
}

// The order is delay, move, fade. Each choice of a running list holds two of these, appear and
// then disappear, with no count before them.
bool LoadMotion(QVFile& file, QVSelectMotion& m) {
    return Fields(file, "%i%i%i", &m.delay, &m.move, &m.fade);
}

// The list's button group is not in the stream: the loaded list has none.
bool LoadRunningList(QVFile& file, QVSelectMgr::Data& d, const LoadIndex& index) {
    // The list is built apart and handed to the manager in the last step, so a failure anywhere in
    // between frees it and leaves d.list untouched.
    auto list = std::make_unique<QVSelect>();
    uint32_t count = 0;
    // The smallest choice: empty text and label (106 bytes).
    if (!ReadCount(file, count, 106))
        return LoadFailed("QVSaveLoad::Load(15-14) 選択肢数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        QVSelectItem item;
        uint32_t button = 0, text = 0;
        if (!LoadString(file, item.text) || !LoadString(file, item.label) ||
            !Fields(file, "%i%i%f%f", &button, &text, &item.offsetX, &item.offsetY) ||
            !LoadQVImage(file, index, item.selected) ||
            !LoadQVImage(file, index, item.notSelected) || !LoadVESKRECT(file, item.start) ||
            !LoadVESKRECT(file, item.shown) || !LoadVESKRECT(file, item.end) ||
            !LoadMotion(file, item.appear) || !LoadMotion(file, item.disappear))
            return LoadFailed("QVSaveLoad::Load(15-16) 選択肢データ 1 のロードに失敗\n");
        // A choice refers to its button and its text by id, with kGone for an object it does not
        // have. An id that is neither kGone nor in the index fails the load. The button is kept by
        // name, the text as the index holds it, so both have to be loaded before this section.
        auto b = index.buttons.find(button);
        auto t = index.texts.find(text);
        if ((button != uint32_t(kGone) && b == index.buttons.end()) ||
            (text != uint32_t(kGone) && t == index.texts.end()))
            return LoadFailed(
                "QVSaveLoad::Load(15-18) 選択肢に含まれるオブジェクトに不明な ID があった\n");
        if (b != index.buttons.end()) item.button = b->second.first;
        if (t != index.texts.end()) item.textObject = t->second;
        list->items.push_back(std::move(item));
    }
    // The length of this sequence is not in the stream: it is the fixed size of list->state, so
    // changing that size changes the save format.
    for (uint32_t& state : list->state)
        if (!Fields(file, "%i", &state))
            return LoadFailed("QVSaveLoad::Load(15-20) 処理実行シーケンスのロードに失敗\n");
    std::string target;
    if (!LoadString(file, target) || !Fields(file, "%i%c", &list->result, &list->cancel))
        return LoadFailed("QVSaveLoad::Load(15-22) 選択肢データ 2 のロードに失敗\n");
    // With the held flag, the result field carries the index of a choice that was held, not a
    // delivered result. It must name one of the choices: with three of them, 2 is moved to `held`
    // and result becomes -1, while 3 or -1 fails.
    if (list->cancel & QVSaveLoad::kSelectHeld) {
        if (list->result < 0 || uint32_t(list->result) >= count)
            return LoadFailed("QVSaveLoad::Load(15-22) 選択肢データ 2 のロードに失敗\n");
        list->held = list->result;
        list->result = -1;
    }
    // Drops the held flag, which exists only in the stream, and keeps bit 0 as the actual cancel
    // setting.
    list->cancel &= 1;
    // The variable is looked up when the choice is delivered, as in the list that was saved: one
    // that a function released while the list waited is not needed here either.
    if (!target.empty()) {
        // Only the spelling is checked here: text that cannot be parsed as a variable fails the
        // load. An empty text means the list has no target, and hasTarget is not set.
        if (!QVSelectTarget::FromSpelled(target, list->target))
            return LoadFailed("QVSaveLoad::Load(15-24) 選択肢結果格納用変数名に誤りがある\n");
        list->hasTarget = true;
    }
    d.list = std::move(list);
    return true;
}

}  // namespace

// Loads into the shared selection data in stream order: the common style, the two optional images,
// a byte that tells whether a list was running, and that list. The style's key sets and the list's
// buttons and texts are resolved through the index.
bool QVSaveLoad::LoadSelect(QVFile& file, const LoadIndex& index) {
    QVSelectMgr::Data& d = QVSelectMgr::Flags();
    if (!LoadSelectStyle(file, d, index))
        return LoadFailed("QVSaveLoad::Load(15-2) 選択肢の共通データのロードに失敗\n");
    if (!LoadOptionalImage(file, index, d.selected,
                           "QVSaveLoad::Load(15-4) 選択中イメージフラグのロードに失敗\n",
                           "QVSaveLoad::Load(15-6) 選択中イメージのロードに失敗\n") ||
        !LoadOptionalImage(file, index, d.notSelected,
                           "QVSaveLoad::Load(15-8) 未選択イメージフラグのロードに失敗\n",
                           "QVSaveLoad::Load(15-10) 未選択イメージのロードに失敗\n"))
        return false;
    uint8_t running = 0;
    if (!Fields(file, "%c", &running))
        return LoadFailed("QVSaveLoad::Load(15-12) 選択肢の実体フラグのロードに失敗\n");
    // Any value but 1 means no list was running; nothing more is read, and the section ends in
    // success.
    return running != 1 || LoadRunningList(file, d, index);
}

// [SECTION] menus and tool hints

namespace {

// One saved menu item and the items of its sub-menu.
struct MenuRecord {
    // The fields are held as saved, and no menu exists yet. The vector of its own type makes the
    // record a tree; bit 0 of `registered` tells whether the item had been inserted in a menu.
    std::string name, caption, function;
    uint32_t mask = 0, type = 0, state = 0, id = 0, shortcut = 0, position = 0;
    uint8_t registered = 0;
    std::vector<MenuRecord> sub;
};

// The tree is read whole before anything is made of it; nesting deeper than any menu the
// engine can make fails (`depth` is 0 at top level).
bool LoadMenuData(QVFile& file, MenuRecord& m, int depth) {
    uint32_t count = 0;
    // The depth test comes first in the chain, so at the limit nothing more is read and the
    // recursion ends. Levels 0 to kMaxDepth - 1 are accepted.
    if (depth >= QVMenuMgr::kMaxDepth || !LoadString(file, m.name) ||
        !Fields(file, "%i%i%i%i", &m.mask, &m.type, &m.state, &m.id) ||
        !LoadString(file, m.caption) || !LoadString(file, m.function) ||
        !Fields(file, "%i%i%c", &m.shortcut, &m.position, &m.registered))
        return LoadFailed("QVSaveLoad::LoadMenuData(2) メニューデータのロードに失敗\n");
    if (!ReadCount(file, count, 38))
        return LoadFailed("QVSaveLoad::LoadSubMenu(2) サブメニュー数のロードに失敗\n");
    // Sized once before the loop, so the references to the children stay valid while deeper levels
    // fill their own vectors. Each child's record is followed by its whole sub-tree before the
    // next child begins.
    m.sub.resize(count);
    for (MenuRecord& child : m.sub)
        if (!LoadMenuData(file, child, depth + 1))
            return LoadFailed("QVSaveLoad::LoadSubMenu(12) サブメニューのロードに失敗\n");
    return true;
}

// Inserts a saved item under its parent (at top level without one) with its saved command id,
// then its sub-items under it; an item that was not inserted is made without its sub-items.
bool MakeMenu(QVMenuBar* bar, QVMenu* parent, uint32_t position, const MenuRecord& m) {
    // Bit 0x800 of the type marks a separator. It needs no item made by name: an unregistered one
    // is skipped, and a registered one is inserted by position alone.
    const bool separator = (m.type & 0x800) != 0;
    if (!(m.registered & 1)) {
        if (!separator) QVMenuItem::Create(bar, m.name);
        return true;
    }
    if (separator) {
        bool ok = parent ? QVMenuItem::SetSeparatorSub(bar, parent, position)
                         : QVMenuItem::SetSeparator(bar, position);
        if (!ok) return LoadFailed("QVSaveLoad::LoadSubMenu(6) セパレータの登録に失敗\n");
        return true;
    }
    QVMenu* item = QVMenuItem::Create(bar, m.name);
    // Has to stand directly before the insertion, which takes its command id from this counter.
    // Keeping the saved ids matters because the accelerators in the stream refer to them.
    // LoadMenus sets the counter to its saved value once all is built.
    QVMenuMgr::SetNextId(m.id);
    bool ok = parent ? QVMenuItem::SetSub(bar, item, parent, m.caption, position)
                     : QVMenuItem::Set(bar, item, m.caption, position);
    if (!ok)
        return LoadFailed(parent ? "QVSaveLoad::LoadSubMenu(10) メニューの登録に失敗\n"
                                 : "QVSaveLoad::Load(21-20) メニューの登録に失敗\n");
    item->function = m.function;
    item->shortcut = m.shortcut;
    // Type (selector 0) and state (selector 1) are applied only when not zero, so a plain item is
    // left as the insertion made it.
    if ((m.type && !QVMenuItem::SetSttTyp(item, 0, m.type, true)) ||
        (m.state && !QVMenuItem::SetSttTyp(item, 1, m.state, true)))
        return LoadFailed("QVSaveLoad::LoadSubMenu(8) サブメニューの作成に失敗\n");
    // The fields the item was read with (an item copied from the system menu has more); its
    // sub-menu is made again below.
    item->info.mask = m.mask & ~win::MIIM_SUBMENU;
    // Sub-items go in under the new item in saved order, with their index as position. A failure
    // deep down adds one message for each level on the way out.
    for (uint32_t k = 0; k < m.sub.size(); ++k)
        if (!MakeMenu(bar, item, k, m.sub[k]))
            return LoadFailed("QVSaveLoad::LoadSubMenu(12) サブメニューのロードに失敗\n");
    return true;
}

// One bar: its items and radio groups.
bool LoadMenuBar(QVFile& file, QVMenuBar*& main) {
    std::string name;
    uint8_t kind = 0;
    if (!LoadString(file, name) || !Fields(file, "%c", &kind))
        return LoadFailed("QVSaveLoad::Load(21-6) メニューバー情報のロードに失敗\n");
    QVMenuBar* bar = nullptr;
    // A bar with this bit is a name and a kind byte and nothing else; the copy is made from the
    // system menu, so the function returns before the item count. That is the 5-byte bar LoadMenus
    // counts with.
    if (kind & 0x10) {
        if (!QVMenuMgr::CreateSystemCopy(name, &bar))
            return LoadFailed("QVSaveLoad::Load(21-8) システムメニューのコピーの作成に失敗\n");
        return true;
    }
    // The copy of the system menu is built as a pop-up bar like any other; it becomes the
    // window's system menu once every bar is in (LoadMenus).
    if (!QVMenuMgr::Create(name, kind & 0x4, &bar))
        return LoadFailed((kind & 0x4)
                              ? "QVSaveLoad::Load(21-10) メニューバーの作成に失敗\n"
                              : "QVSaveLoad::Load(21-12) ポップアップメニューバーの作成に失敗\n");
    // Only noted here. LoadMenus makes it the main bar after all bars are built.
    if (kind & 0x8) main = bar;
    uint32_t count = 0;
    if (!ReadCount(file, count, 38))
        return LoadFailed("QVSaveLoad::Load(21-14) メニュー数のロードに失敗\n");
    std::vector<MenuRecord> items(count);
    for (MenuRecord& m : items)
        if (!LoadMenuData(file, m, 0))
            return LoadFailed("QVSaveLoad::Load(21-16) メニューデータのロードに失敗\n");
    // All records of the bar are read before the first item is made. The loop runs to
    // items.size(), as `count` is used again for the radio groups.
    for (uint32_t k = 0; k < items.size(); ++k)
        if (!MakeMenu(bar, nullptr, k, items[k]))
            return LoadFailed("QVSaveLoad::Load(21-22) サブメニューのロードに失敗\n");
    if (!ReadCount(file, count, 4))
        return LoadFailed("QVSaveLoad::Load(21-24) ラジオリスト数のロードに失敗\n");
    for (uint32_t g = 0; g < count; ++g) {
        uint32_t members = 0;
        if (!ReadCount(file, members, 4))
            return LoadFailed("QVSaveLoad::Load(21-26) ラジオグループ数のロードに失敗\n");
        std::vector<QVMenu*> group;
        for (uint32_t k = 0; k < members; ++k) {
            std::string member;
            if (!LoadString(file, member))
                return LoadFailed("QVSaveLoad::Load(21-28) ラジオメニュー名のロードに失敗\n");
            // Radio groups list their members by name, so they can be set only after the items
            // exist. A name not found in this bar fails the load.
            QVMenu* item = QVMenuMgr::SearchMenu(bar, member);
            if (!item)
                return LoadFailed("QVSaveLoad::Load(21-30) 不当なメニュー名が含まれていた\n");
            group.push_back(item);
        }
        if (!QVMenuItem::SetRadioGroup(group, bar))
            return LoadFailed("QVSaveLoad::Load(21-32) ラジオグループの設定に失敗\n");
    }
    return true;
}

}  // namespace

bool QVSaveLoad::LoadMenus(QVFile& file) {
    // The saved id counter is read first but applied last, since building the items changes the
    // counter again and again.
    int32_t fullShowY = 0;
    uint32_t counter = 0, count = 0;
    uint8_t flags = 0;
    if (!Fields(file, "%i%i%c", &fullShowY, &counter, &flags))
        return LoadFailed("QVSaveLoad::Load(21-2) メニュー数のロードに失敗\n");
    QVMenuMgr::SetFullShowY(fullShowY);
    if (!ReadCount(file, count, 5))
        return LoadFailed("QVSaveLoad::Load(21-4) メニューバー数のロードに失敗\n");
    QVMenuBar* main = nullptr;
    for (uint32_t n = 0; n < count; ++n)
        if (!LoadMenuBar(file, main)) return false;
    if (!ReadCount(file, count, 9))
        return LoadFailed("QVSaveLoad::Load(21-34) アクセラレータ数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t id = 0, key = 0;
        uint8_t virt = 0;
        if (!Fields(file, "%i%c%i", &id, &virt, &key))
            return LoadFailed("QVSaveLoad::Load(21-36) アクセラレータデータのロードに失敗\n");
        // The stream order is id, virtual flag, key, while the call takes flag, key, id. The key
        // is cut to its low 16 bits, so 0x10041 would become 0x41.
        QVMenuMgr::AddAccelerator(virt, uint16_t(key), id);
    }
    // Without a main bar there is nothing to show, and the flag is ignored.
    if (main) {
        QVMenuMgr::SetMainBar(main);
        QVMenuMgr::Show(flags & 0x2);
    }
    // The saved copy becomes the window's system menu again, with the items the title added.
    // A title that cleared its menus saved no copy, and comes back without one: the window
    // keeps its default system menu, which the release before the load gave back.
    if (QVMenuBar* copy = QVMenuMgr::SearchBar(QVMenuMgr::kSystemCopy)) {
        QVMenuMgr::RebindSystemMenu(copy);
        if (!QVMenuItem::SetSystemMenu(copy))
            return LoadFailed("QVSaveLoad::Load(21-40) システムメニューの設定に失敗\n");
    }
    // Last, because every inserted item has set the counter to its own id. From here on new items
    // are numbered as they would have been in the saved session.
    QVMenuMgr::SetNextId(counter);
    return true;
}

bool QVSaveLoad::LoadToolHints(QVFile& file) {
    uint32_t count = 0;
    // The smallest hint is 73 bytes: three empty strings (12), eleven four-byte fields with the
    // flags (45) and the rectangle (16).
    if (!ReadCount(file, count, 73))
        return LoadFailed("QVSaveLoad::Load(22-2) ツールヒント数のロードに失敗\n");
    for (uint32_t n = 0; n < count; ++n) {
        std::string name;
        QVToolHintRecord h;
        uint8_t flags = 0;
        if (!LoadString(file, name) || !LoadString(file, h.text) ||
            !LoadString(file, h.showFunction) ||
            !Fields(file, "%i%i%i%i%i%f%f%i%f%f%i%c", &h.x, &h.y, &h.width, &h.backColor,
                    &h.textColor, &h.showCount, &h.showStep, &h.showTime, &h.hideCount, &h.hideStep,
                    &h.hideTime, &flags) ||
            !Fields(file, "%i%i%i%i", &h.left, &h.top, &h.right, &h.bottom))
            return LoadFailed("QVSaveLoad::Load(22-4) ツールヒントデータのロードに失敗\n");
        QVToolHintRecord* made = QVToolHint::Create(name, flags & 0x4);
        if (!made) return LoadFailed("QVSaveLoad::Load(22-6) ツールヒント作成に失敗\n");
        // Create has already made the control, while `h` holds only what came from the stream.
        // Control and normal are carried over first, because the move below replaces the whole
        // record and would otherwise lose them.
        h.control = made->control;
        h.normal = made->normal;
        h.shown = flags & 0x1;
        h.functionStarted = (flags >> 1) & 1;
        *made = std::move(h);
        // Runs after the move, so it works with the saved width and the control that was carried
        // over.
        win::SetToolTipMaxWidth(made->control, QVToolHint::MaxWidthOf(made->width));
    }
    return true;
}
