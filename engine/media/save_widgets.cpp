// The save stream's input, widget, sound and movie sections: key groups and input flags (5),
// the key wait (6), buttons and button groups (7), bars (8), sounds (11), the select settings
// and the running selection list (15), movies (17), menus and accelerators (21), tool hints (22).
#include "engine/display/text.h"
#include "engine/media/movie.h"
#include "engine/media/save_load.h"
#include "engine/media/sound.h"
#include "engine/script/command.h"
#include "engine/script/title_path.h"
#include "engine/widgets/bar.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/select.h"
#include "engine/widgets/tool_hint.h"
#include "library/core/vesk_media.h"
#include "library/core/vesk_vmr9.h"
#include "shared/qv_file.h"

using QVSaveLoad::SaveFailed;
using QVSaveLoad::SaveIndex;
using QVSaveLoad::SaveQVImage;
using QVSaveLoad::SaveQVKeyGroup;
using QVSaveLoad::SaveRECT;
using QVSaveLoad::SaveString;
using QVSaveLoad::SaveVESKRECT;

// Numbers the groups in table order and records each number in the index, which the other sections
// hand to SaveQVKeyGroup along with a key group. The input permissions, which belong to no group,
// end the section.
bool QVSaveLoad::SaveKeyGroups(QVFile& file, SaveIndex& index) {
    const QVKeyGroupTable& groups = QVInput::Groups();
    if (!file.Write("%i", static_cast<int32_t>(groups.size())))
        return SaveFailed("QVSaveLoad::Save(5-2) キーグループ数のセーブに失敗\n");
    int32_t n = 0;
    for (const auto& [name, group] : groups) {
        const QVKeyGroup& g = *group;
        // The key is the address of the group object itself, so the index holds only as long as
        // the table keeps the same objects. The number matches the one written beside the name.
        index.keyGroups[&g] = n;
        if (!SaveString(file, name) || !file.Write("%i%i", n, static_cast<int32_t>(g.keys.size())))
            return SaveFailed(
                "QVSaveLoad::Save(5-6) キーグループ名、キーグループ ID "
                "もしくはキーコード数のセーブに失敗\n");
        // The codes are single bytes, and their count was written with the name. A group without
        // codes writes a count of 0 and goes straight on to its state.
        for (uint8_t code : g.keys)
            if (!file.Write("%c", code))
                return SaveFailed("QVSaveLoad::Save(5-8) キーコードのセーブに失敗\n");
        // Bit 1 marks a group that takes all keys, and bit 2 a pending dpush. With both on, the
        // byte is 3.
        uint8_t flags = (g.allKeys ? 1 : 0) | (g.dpushPending ? 2 : 0);
        if (!file.Write("%c%i%i%i%i%c", g.state, g.lockInterval, g.lockCounter, g.dpushInterval,
                        g.dpushCounter, flags))
            return SaveFailed("QVSaveLoad::Save(5-10) キーグループデータのセーブに失敗\n");
        // Unlike the key codes, the function names have no count before them, so their number is a
        // fixed part of the layout. Adding one to the group would shift everything behind it in
        // the stream.
        for (const std::string& function : g.functions)
            if (!SaveString(file, function))
                return SaveFailed(
                    "QVSaveLoad::Save(5-12) キーグループのコール関数のセーブに失敗\n");
        ++n;
    }
    const QVInput::Data& in = QVInput::State();
    // The bits start at 0x4 and leave the two lowest at 0. With the keys and all three click kinds
    // allowed, the byte is 0x4 | 0x8 | 0x10 | 0x20 = 0x3C.
    uint8_t valid = (in.keyValid ? 0x4 : 0) | (in.clickValid[0] ? 0x8 : 0) |
                    (in.clickValid[1] ? 0x10 : 0) | (in.clickValid[2] ? 0x20 : 0);
    if (!file.Write("%c", valid))
        return SaveFailed("QVSaveLoad::Save(5-14) 入力許可フラグのセーブに失敗\n");
    return true;
}

// Takes the index as const because it only refers to key groups and adds none. The flag byte holds
// the hold in bit 1 and the active state in bit 2, and the wait keys are written even when neither
// is set.
bool QVSaveLoad::SaveKeyWait(QVFile& file, const SaveIndex& index) {
    const QVReaderState& r = QVCommand::State();
    uint8_t flags = (r.keyWaitHold ? 1 : 0) | (r.keyWaitActive ? 2 : 0);
    if (!file.Write("%c", flags) || !SaveQVKeyGroup(file, r.waitKeys, index))
        return SaveFailed("QVSaveLoad::Save(6-2) キーウェイトのセーブに失敗\n");
    return true;
}

namespace {

// Writes one button under the number that SaveButtons has just entered in the index. The images
// and the function names carry no counts, so how many of each a button has is part of the layout.
bool SaveButton(QVFile& file, const std::string& name, const QVSwitch& b, int32_t n,
                const SaveIndex& index) {
    // An unknown type ends the save before any byte of this button is written. After this test,
    // the type is one of the two that the latch step near the end tells apart.
    if (b.type != kSwitchMoment && b.type != kSwitchLatch)
        return SaveFailed("QVSaveLoad::Save(7-16) 不明なボタンタイプ\n");
    if (!SaveString(file, name) || !file.Write("%i%c", n, b.type))
        return SaveFailed("QVSaveLoad::Save(7-6) ボタン共通データ 1 のセーブに失敗\n");
    for (const QVImage& image : b.images)
        if (!SaveQVImage(file, image))
            return SaveFailed("QVSaveLoad::Save(7-8) ボタンイメージデータのセーブに失敗\n");
    // A shown value from kImgOn to kImgOffPoint is kept. Every other value is written as 4, so the
    // difference between such values is not saved.
    int shown = b.shown >= kImgOn && b.shown <= kImgOffPoint ? b.shown : 4;
    if (!file.Write("%c", shown))
        return SaveFailed("QVSaveLoad::Save(7-8) ボタンイメージデータのセーブに失敗\n");
    // The rectangle is optional: the byte says whether it follows, and only a button that has one
    // writes it.
    if (!file.Write("%c", b.rect ? 1 : 0))
        return SaveFailed("QVSaveLoad::Save(7-10) 範囲ボタンフラグのセーブに失敗\n");
    if (b.rect && !SaveVESKRECT(file, *b.rect))
        return SaveFailed("QVSaveLoad::Save(7-11) 範囲ボタン範囲のセーブに失敗\n");
    for (const std::string& function : b.functions)
        if (!SaveString(file, function))
            return SaveFailed("QVSaveLoad::Save(7-12) ボタン関数名のセーブに失敗\n");
    if (!SaveQVKeyGroup(file, b.keys, index) ||
        !file.Write("%i%d%d%c%c", b.fadeTime, b.onAlpha, b.offAlpha, b.state, b.stay))
        return SaveFailed("QVSaveLoad::Save(7-14) ボタンデータのセーブに失敗\n");
    // The latch byte is written for both types, as 0 for a momentary button, so the two records
    // have the same shape. The cast relies on kSwitchLatch being set only on QVLatchButton
    // objects, which is why the type is tested first.
    uint8_t latched = 0;
    if (b.type == kSwitchLatch) latched = static_cast<const QVLatchButton&>(b).latched ? 1 : 0;
    if (!file.Write("%c", latched))
        return SaveFailed("QVSaveLoad::Save(7-18) ボタンフラグのセーブに失敗\n");
    return true;
}

// A group refers to its members by their numbers in the index, in the order of the member list.
// The pointer is written as it stands, so keeping that order matters if it is a position in the
// list.
bool SaveButtonGroup(QVFile& file, const std::string& name, const QVButtonGroup& g,
                     const SaveIndex& index) {
    uint8_t flags = (g.loop ? 1 : 0) | (g.mouseMove ? 2 : 0);
    if (!SaveString(file, name) || !SaveQVKeyGroup(file, g.previous, index) ||
        !SaveQVKeyGroup(file, g.next, index) || !file.Write("%i%c", g.pointer, flags))
        return SaveFailed("QVSaveLoad::Save(7-24) ボタン共通データ 1 のセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(g.members.size())))
        return SaveFailed(
            "QVSaveLoad::Save(7-26) ボタングループに登録されているボタン数のセーブに失敗\n");
    for (const QVSwitch* member : g.members) {
        // The lookup goes by address and works only once SaveButtons has numbered the buttons. A
        // member that is not in the button table cannot be named in the stream, so it makes the
        // save fail instead of being left out, which would contradict the count already written.
        auto it = index.buttons.find(member);
        if (it == index.buttons.end() || !file.Write("%i", it->second))
            return SaveFailed("QVSaveLoad::Save(7-28) ボタン ID のセーブに失敗\n");
    }
    return true;
}

}  // namespace

// Works in two passes: first all buttons are numbered and written, then the groups, whose members
// may be any of those buttons. The index filled here is needed again by SaveBars and SaveSelect,
// so this section has to come before both.
bool QVSaveLoad::SaveButtons(QVFile& file, SaveIndex& index) {
    const QVButtonTable& buttons = QVButton::Buttons();
    if (!file.Write("%i", static_cast<int32_t>(buttons.size())))
        return SaveFailed("QVSaveLoad::Save(7-2) ボタン数のセーブに失敗\n");
    int32_t n = 0;
    for (const auto& [name, button] : buttons) {
        // The number is the button's place in the table, starting at 0, and is the same as the one
        // in its record. Since 0 is a real number, it cannot mean "no button" by itself.
        index.buttons[button.get()] = n;
        if (!SaveButton(file, name, *button, n, index)) return false;
        ++n;
    }
    const QVButtonGroupTable& groups = QVButton::ButtonGroups();
    if (!file.Write("%i", static_cast<int32_t>(groups.size())))
        return SaveFailed("QVSaveLoad::Save(7-20) ボタングループ数のセーブに失敗\n");
    for (const auto& [name, group] : groups)
        if (!SaveButtonGroup(file, name, *group, index)) return false;
    return true;
}

// Needs the button numbers from SaveButtons to name each bar's knob. The optional track rectangle
// comes at the end of the record and is announced by a bit in the flags.
bool QVSaveLoad::SaveBars(QVFile& file, const SaveIndex& index) {
    const QVBarTable& bars = QVBar::Bars();
    if (!file.Write("%i", static_cast<int32_t>(bars.size())))
        return SaveFailed("QVSaveLoad::Save(8-2) バー数のセーブに失敗\n");
    for (const auto& [name, bar] : bars) {
        const QVBarRecord& b = *bar;
        // A bar without a knob and a bar whose knob is not in the button table both end up as not
        // found. Unlike an unknown member of a button group, this does not make the save fail.
        auto knob = b.knob ? index.buttons.find(b.knob) : index.buttons.end();
        bool found = knob != index.buttons.end();
        // Bit 0x8 tells whether the knob number counts. Without a knob the number is written as 0,
        // which is also the number of the first button, so only this bit separates the two cases.
        // A valid bar with a track and a knob gives 0x2 | 0x4 | 0x8 = 0xE.
        uint8_t flags =
            (b.dragging ? 0x1 : 0) | (b.valid ? 0x2 : 0) | (b.track ? 0x4 : 0) | (found ? 0x8 : 0);
        if (!SaveString(file, name) ||
            !file.Write("%i%d%d%d%i%d%d%c", found ? knob->second : 0, b.maximum, b.minimum, b.value,
                        b.fadeTime, b.onAlpha, b.offAlpha, flags) ||
            !SaveQVImage(file, b.back) || !SaveQVImage(file, b.fill) ||
            !SaveQVImage(file, b.invalidBack) || !SaveVESKRECT(file, b.fillSource) ||
            !SaveString(file, b.function))
            return SaveFailed("QVSaveLoad::Save(8-6) バーデータのセーブに失敗\n");
        // Nothing is written for a bar without a track: bit 0x4 in the flags above has already
        // said so.
        if (b.track && !SaveVESKRECT(file, *b.track))
            return SaveFailed("QVSaveLoad::Save(8-8) バー描画範囲のセーブに失敗\n");
    }
    return true;
}

namespace {

// A template, so that sounds and movies can each pass their own fade type, as long as it has
// value, current and step. Nine floats go out: the three of the volume, then those of the pan,
// then those of the speed.
template <typename Fade>
bool SaveFades(QVFile& file, const Fade& volume, const Fade& pan, const Fade& speed) {
    return file.Write("%f%f%f%f%f%f%f%f%f", volume.value, volume.current, volume.step, pan.value,
                      pan.current, pan.step, speed.value, speed.current, speed.step);
}

// Bits 0x1, 0x2 and 0x4 mark the running fades of volume, pan and speed. SaveSounds adds its own
// flag as 0x8, so a further fade bit here would have to leave that one free.
template <typename Fade>
uint8_t FadeFlags(const Fade& volume, const Fade& pan, const Fade& speed) {
    return (volume.active ? 0x1 : 0) | (pan.active ? 0x2 : 0) | (speed.active ? 0x4 : 0);
}

}  // namespace

// A sound's state is asked of the sound itself, which turns one that has finished into a stopped
// one; only a media-graph sound has a playing position.
bool QVSaveLoad::SaveSounds(QVFile& file) {
    QVSoundMap& sounds = QVSound::Table();
    if (!file.Write("%i", static_cast<int32_t>(sounds.size())))
        return SaveFailed("QVSaveLoad::Save(11-2) サウンド数のセーブに失敗\n");
    for (auto& [name, sound] : sounds) {
        // Asked before anything else of the sound is read, so that the flags, fades and position
        // below belong to the state that this call leaves behind.
        int32_t state = sound.GetState();
        uint8_t flags = FadeFlags(sound.volume, sound.pan, sound.speed) | (sound.dllFlag ? 0x8 : 0);
        // The file name goes through ToSaved, while the sound's own name is written unchanged. The
        // position is cast to double because %d takes a double in this Write.
        if (!SaveString(file, name) || !SaveString(file, QVTitlePath::ToSaved(sound.fileName)) ||
            !file.Write("%c%i", state, sound.loops) ||
            !SaveFades(file, sound.volume, sound.pan, sound.speed) ||
            !file.Write("%d%c", static_cast<double>(sound.GetPosition()), flags))
            return SaveFailed("QVSaveLoad::Save(11-6) サウンドデータのセーブに失敗\n");
    }
    return true;
}

namespace {

// Writes a list of lists with a count at both levels, so the entries may differ in length and may
// be empty. It serves the appear and the disappear table alike, and its messages speak of the
// start motion in both cases.
bool SaveMotionTable(QVFile& file, const std::vector<std::vector<QVSelectMotion>>& table) {
    if (!file.Write("%i", static_cast<int32_t>(table.size())))
        return SaveFailed(
            "QVSaveLoad::SaveSelectMoveSettingList(2) 選択肢開始動作設定数のセーブに失敗\n");
    for (const auto& entry : table) {
        if (!file.Write("%i", static_cast<int32_t>(entry.size())))
            return SaveFailed(
                "QVSaveLoad::SaveSelectMoveSettingList(4) 選択肢開始動作設定数 2 "
                "のセーブに失敗\n");
        for (const QVSelectMotion& m : entry)
            if (!QVSaveLoad::SaveSelectMoveSetting(file, m))
                return SaveFailed(
                    "QVSaveLoad::SaveSelectMoveSettingList(6) "
                    "選択肢開始動作設定データのセーブに失敗\n");
    }
    return true;
}

// Has the same two-level form as SaveMotionTable, with a layout in place of a motion.
bool SaveLayoutTable(QVFile& file, const std::vector<std::vector<QVSelectLayout>>& table) {
    if (!file.Write("%i", static_cast<int32_t>(table.size())))
        return SaveFailed("QVSaveLoad::SaveSelectRectList(2) 選択肢開始動作範囲数のセーブに失敗\n");
    for (const auto& entry : table) {
        if (!file.Write("%i", static_cast<int32_t>(entry.size())))
            return SaveFailed(
                "QVSaveLoad::SaveSelectRectList(4) 選択肢開始動作範囲数2のセーブに失敗\n");
        for (const QVSelectLayout& l : entry)
            if (!QVSaveLoad::SaveSelectRect(file, l))
                return SaveFailed(
                    "QVSaveLoad::SaveSelectRectList(6) 選択肢開始動作範囲 1 のセーブに失敗\n");
    }
    return true;
}

// The fonts are written field by field here instead of through SaveFont: the face as a string, the
// size and colour among the numbers, and bold and italic as bits in the flags. The ruby font
// follows the same way after the main one, but its bits already stand in the flags before it.
bool SaveSelectStyle(QVFile& file, const QVSelectMgr::Data& d, const SaveIndex& index) {
    const QVSelectSetting& s = d.style;
    auto bit = [](bool on, uint32_t value) { return on ? value : 0u; };
    // Switches of the list (loop, active, layoutFixed, mouseMove) and of the text style share this
    // mask. The bits 0x1, 0x4 and 0x800 are not set here. A looping list with bold, antialiased
    // text gives 0x2 | 0x20 | 0x80 = 0xA2.
    uint32_t flags = bit(d.loop, 0x2) | bit(d.active, 0x8) | bit(d.layoutFixed, 0x10) |
                     bit(s.bold, 0x20) | bit(s.italic, 0x40) | bit(s.antialias, 0x80) |
                     bit(s.proportional, 0x100) | bit(s.forceFullWidth, 0x200) |
                     bit(d.mouseMove, 0x400) | bit(s.rubyBold, 0x1000) | bit(s.rubyItalic, 0x2000) |
                     bit(s.rubyAntialias, 0x4000) | bit(s.rubyOn, 0x8000);
    return SaveMotionTable(file, d.appear) && SaveMotionTable(file, d.disappear) &&
           SaveLayoutTable(file, d.layouts) && SaveQVKeyGroup(file, d.decide, index) &&
           SaveQVKeyGroup(file, d.next, index) && SaveQVKeyGroup(file, d.previous, index) &&
           SaveString(file, s.face) &&
           file.Write("%f%f%i%i%c%c%f%f%f%f%i%f%f%i%i%i%i%i", d.offsetX, d.offsetY, s.size, s.color,
                      s.form, s.arrangement, s.charaSpace, s.lineSpace, s.autoLineSpace, s.lineSize,
                      s.shadowColor, s.shadowX, s.shadowY, s.angles[0], s.angles[1], s.angles[2],
                      s.tabSize, flags) &&
           SaveString(file, s.rubyFace) &&
           file.Write("%i%i%c%i%f%f", s.rubySize, s.rubyColor, s.rubyArrangement, s.rubyShadowColor,
                      s.rubyShadowX, s.rubyShadowY);
}

// The image is written only after a flag byte of 1, and a null image is a single 0. The flag
// message covers both flag values, and the image message only the image itself.
bool SaveOptionalImage(QVFile& file, const QVImage* image, const char* imageMessage,
                       const char* flagMessage) {
    if (!image) {
        if (!file.Write("%c", 0)) return SaveFailed(flagMessage);
        return true;
    }
    if (!file.Write("%c", 1)) return SaveFailed(flagMessage);
    if (!SaveQVImage(file, *image)) return SaveFailed(imageMessage);
    return true;
}

bool SaveMotion(QVFile& file, const QVSelectMotion& m) {
    return file.Write("%i%i%i", m.delay, m.move, m.fade);
}

// The save index of a choice's button or text, or kGone when a function released it while the
// list waited (the list goes on without it, and so does the loaded one); false when the object
// exists and the index has it not.
template <typename Object>
bool ChoicePart(const std::unordered_map<const Object*, int32_t>& ids, const Object* object,
                int32_t& out) {
    // A missing object and an unnumbered one are kept apart: null succeeds with kGone in the out
    // value, while an object absent from the index leaves it untouched and fails.
    if (!object) {
        out = QVSaveLoad::kGone;
        return true;
    }
    auto it = ids.find(object);
    if (it == ids.end()) return false;
    out = it->second;
    return true;
}

// The leading 1 is the counterpart of the 0 that SaveSelect writes when no list is running. The
// buttons and texts of the choices are named by number, so SaveButtons and SaveTexts must have
// filled the index before.
bool SaveRunningList(QVFile& file, const QVSelect& list, const SaveIndex& index) {
    if (!file.Write("%c", 1))
        return SaveFailed("QVSaveLoad::Save(15-12) 選択肢実体フラグのセーブに失敗\n");
    if (!file.Write("%i", static_cast<int32_t>(list.items.size())))
        return SaveFailed("QVSaveLoad::Save(15-14) 選択肢数のセーブに失敗\n");
    for (const QVSelectItem& item : list.items) {
        int32_t button = 0, text = 0;
        // The choice holds names, and the object is searched anew at the time of saving. That is
        // how a released button or text shows up as null and becomes kGone. The template argument
        // is spelled out so that the pointer found converts to a pointer to const.
        if (!ChoicePart<QVSwitch>(index.buttons, SearchButton(item.button), button) ||
            !ChoicePart<QVTextLayer>(index.texts, QVText::Search(item.textObject), text))
            return SaveFailed(
                "QVSaveLoad::Save(15-16) 選択肢ボタンまたはテキストに不明な ID "
                "が設定されている\n");
        if (!SaveString(file, item.text) || !SaveString(file, item.label) ||
            !file.Write("%i%i%f%f", button, text, item.offsetX, item.offsetY) ||
            !SaveQVImage(file, item.selected) || !SaveQVImage(file, item.notSelected) ||
            !SaveVESKRECT(file, item.start) || !SaveVESKRECT(file, item.shown) ||
            !SaveVESKRECT(file, item.end) || !SaveMotion(file, item.appear) ||
            !SaveMotion(file, item.disappear))
            return SaveFailed("QVSaveLoad::Save(15-18) 選択肢データ 1 のセーブに失敗\n");
    }
    // The sequence states are written without a count, so their number is a fixed part of the
    // layout, unlike the choices above.
    for (uint32_t state : list.state)
        if (!file.Write("%i", state))
            return SaveFailed("QVSaveLoad::Save(15-20) 処理実行シーケンスのセーブに失敗\n");
    // A press kept while a call held the list, and not taken yet, stands in the result's place.
    const bool pending = list.held >= 0 && list.result < 0 && !list.cancel;
    // With held = 2, result = -1 and no cancel, 2 is written as the result and kSelectHeld is set
    // in the flags. With a result of 1 already there, 1 is written without that flag, and the held
    // value is not saved. The flag is what tells a kept press from a final result.
    const int32_t result = pending ? list.held : list.result;
    const uint8_t flags = pending ? (list.cancel | QVSaveLoad::kSelectHeld) : list.cancel;
    // A list without a target writes an empty string in its place, so the fields behind it keep
    // their position.
    if (!SaveString(file, list.hasTarget ? list.target.Spelled() : std::string()) ||
        !file.Write("%i%c", result, flags))
        return SaveFailed("QVSaveLoad::Save(15-22) 選択肢データ 2 のセーブに失敗\n");
    return true;
}

}  // namespace

// Writes the common settings and the two optional images whether or not a list is running, and
// then a byte that tells if one is. The index is only read here.
bool QVSaveLoad::SaveSelect(QVFile& file, const SaveIndex& index) {
    const QVSelectMgr::Data& d = QVSelectMgr::Flags();
    if (!SaveSelectStyle(file, d, index))
        return SaveFailed("QVSaveLoad::Save(15-2) 選択肢の共通データのセーブに失敗\n");
    if (!SaveOptionalImage(file, d.selected.get(),
                           "QVSaveLoad::Save(15-4) 選択中イメージのセーブに失敗\n",
                           "QVSaveLoad::Save(15-6) 選択中イメージフラグのセーブに失敗\n") ||
        !SaveOptionalImage(file, d.notSelected.get(),
                           "QVSaveLoad::Save(15-8) 未選択イメージのセーブに失敗\n",
                           "QVSaveLoad::Save(15-10) 未選択イメージフラグのセーブに失敗\n"))
        return false;
    // The running list writes its own flag of 1 and gives its own messages, so its result is
    // returned directly.
    if (d.list) return SaveRunningList(file, *d.list, index);
    if (!file.Write("%c", 0))
        return SaveFailed("QVSaveLoad::Save(15-24) 選択肢実体フラグのセーブに失敗\n");
    return true;
}

// The record is close to that of a sound: names, loop and state, nine fade values, position and
// flags, with the movie's rectangle added at the end. The state comes from the stored record, and
// only the position is asked of the player.
bool QVSaveLoad::SaveMovies(QVFile& file) {
    QVMovie::Table& movies = QVMovie::Movies();
    if (!file.Write("%i", static_cast<int32_t>(movies.size())))
        return SaveFailed("QVSaveLoad::Save(17-2) ムービー数のセーブに失敗\n");
    for (const auto& [name, m] : movies) {
        // Cast to double to match the %d it is written with. The position stands behind the fades
        // and before the fade flags, as it does for sounds.
        double position = static_cast<double>(VeskVMR9::GetPlayPosition(m.movie));
        if (!SaveString(file, name) || !SaveString(file, QVTitlePath::ToSaved(m.fileName)) ||
            !file.Write("%i%c", m.loopCounter, m.state) ||
            !SaveFades(file, m.volume, m.pan, m.speed) ||
            !file.Write("%d%c", position, FadeFlags(m.volume, m.pan, m.speed)) ||
            !SaveRECT(file, m.rect[0], m.rect[1], m.rect[2], m.rect[3]))
            return SaveFailed("QVSaveLoad::Save(17-6) ムービーデータのセーブに失敗\n");
    }
    return true;
}

namespace {

// One item and, depth first, the items of its sub-menu.
bool SaveMenuTree(QVFile& file, const QVMenu& item) {
    const win::MENUITEMINFO& info = item.info;
    // The last number of the record is the count of direct sub-items, whose records follow at
    // once. An item with the children A and B, where A has the child C, is written as item, A, C,
    // B. The counts alone carry the tree's shape, so no end mark is needed.
    if (!SaveString(file, item.name) ||
        !file.Write("%i%i%i%i", info.mask, info.type, info.state, info.id) ||
        !SaveString(file, item.caption) || !SaveString(file, item.function) ||
        !file.Write("%i%i%c%i", item.shortcut, item.position, item.registered ? 1 : 0,
                    static_cast<int32_t>(item.sub.size())))
        return SaveFailed("QVSaveLoad::Save(21-18) メニューデータのセーブに失敗\n");
    // Recursion goes as deep as the menu is nested. A failure below has already been reported and
    // is only passed up.
    for (const QVMenu* child : item.sub)
        if (!SaveMenuTree(file, *child)) return false;
    return true;
}

bool SaveMenuBar(QVFile& file, const std::string& name, const QVMenuBar& bar,
                 const QVMenuBar* systemCopy) {
    // True when another name in the table leads to the same object as the system copy. Its
    // contents are then written once, under the copy's own name. When there is no copy the pointer
    // is null and no bar can match it.
    bool alias = &bar == systemCopy && name != QVMenuMgr::kSystemCopy;
    // Kind 1 is 0x4, the main bar 0x8 and an alias 0x10. If the main bar is an alias and not of
    // kind 1, the byte is 0x18.
    uint8_t flags =
        (bar.kind == 1 ? 0x4 : 0) | (&bar == QVMenuMgr::MainBar() ? 0x8 : 0) | (alias ? 0x10 : 0);
    if (!SaveString(file, name) || !file.Write("%c", flags))
        return SaveFailed("QVSaveLoad::Save(21-12) メニューバー情報のセーブに失敗\n");
    // An alias ends after its name and flags. No menu or radio counts follow, so bit 0x10 also
    // decides the length of the record.
    if (alias) return true;
    if (!file.Write("%i", static_cast<int32_t>(bar.top.size())))
        return SaveFailed("QVSaveLoad::Save(21-14) メニュー数のセーブに失敗\n");
    for (const QVMenu* item : bar.top)
        if (!SaveMenuTree(file, *item)) return false;
    if (!file.Write("%i", static_cast<int32_t>(bar.radioGroups.size())))
        return SaveFailed("QVSaveLoad::Save(21-20) ラジオリスト数のセーブに失敗\n");
    // The radio groups come after the items and name their members as strings instead of repeating
    // them, so each name refers to a menu already written above.
    for (const auto& group : bar.radioGroups) {
        if (!file.Write("%i", static_cast<int32_t>(group.size())))
            return SaveFailed("QVSaveLoad::Save(21-24) ラジオグループ数のセーブに失敗\n");
        for (const QVMenu* member : group)
            if (!SaveString(file, member->name))
                return SaveFailed("QVSaveLoad::Save(21-26) ラジオメニュー名のセーブに失敗\n");
    }
    return true;
}

}  // namespace

// "#sys_menu_cpy" comes first, then every other name in name order. After clear_menu the
// table holds no copy of the system menu (often no bar at all): the bars there are are written
// in name order, so that clearing the menus does not make every later save fail.
bool QVSaveLoad::SaveMenus(QVFile& file) {
    // The shared values come first: the full-show height, the next menu id, and a byte whose bit
    // 0x2 says whether the menu is shown. The bars and the accelerators follow, each with a count.
    uint8_t flags = QVMenuMgr::IsMenuShown() ? 0x2 : 0;
    if (!file.Write("%i%i%c", QVMenuMgr::GetFullShowY(), QVMenuMgr::NextId(), flags))
        return SaveFailed("QVSaveLoad::Save(21-2) メニューの共通情報のセーブに失敗\n");
    // The count includes the system copy when there is one. With three bars in the table, the copy
    // is written first and the loop below adds the other two.
    size_t count = QVMenuMgr::BarCount();
    if (!file.Write("%i", static_cast<int32_t>(count)))
        return SaveFailed("QVSaveLoad::Save(21-4) メニューバー数のセーブに失敗\n");
    QVMenuBar* copy = QVMenuMgr::SearchBar(QVMenuMgr::kSystemCopy);
    // The copy goes out before the loop, so an alias met later refers to a bar that is already in
    // the stream.
    if (copy && !SaveMenuBar(file, QVMenuMgr::kSystemCopy, *copy, copy)) return false;
    for (size_t n = 0; n < count; ++n) {
        const std::string* name = nullptr;
        QVMenuBar* bar = nullptr;
        // A bar that cannot be fetched fails the save. Passing over it would leave fewer records
        // than the count already written.
        if (!QVMenuMgr::GetBarAt(n, &name, &bar))
            return SaveFailed("QVSaveLoad::Save(21-8) メニューバーの検索に失敗\n");
        // The copy was written before the loop. Without this line it would appear twice, and the
        // records would no longer match the count.
        if (*name == QVMenuMgr::kSystemCopy) continue;
        if (!SaveMenuBar(file, *name, *bar, copy)) return false;
    }
    size_t accelerators = QVMenuMgr::AcceleratorCount();
    if (!file.Write("%i", static_cast<int32_t>(accelerators)))
        return SaveFailed("QVSaveLoad::Save(21-28) アクセラレータ数のセーブに失敗\n");
    for (size_t n = 0; n < accelerators; ++n) {
        win::ACCEL a;
        // As with the bars, an entry that cannot be fetched fails the save, because the count has
        // gone out before. The structure is written field by field as command, virt and key, not
        // as a block of memory.
        if (!QVMenuMgr::GetAccelerator(n, a))
            return SaveFailed("QVSaveLoad::Save(21-30) アクセラレータの取得に失敗\n");
        if (!file.Write("%i%c%i", a.cmd, a.virt, a.key))
            return SaveFailed("QVSaveLoad::Save(21-32) アクセラレータデータのセーブに失敗\n");
    }
    return true;
}

// Each hint is written with its strings first, then the numbers and flags, and its rectangle last.
// Hints that are not shown are saved too, with their counters as they stand.
bool QVSaveLoad::SaveToolHints(QVFile& file) {
    const QVToolHintTable& hints = QVToolHint::Hints();
    if (!file.Write("%i", static_cast<int32_t>(hints.size())))
        return SaveFailed("QVSaveLoad::Save(22-2) ツールヒント数のセーブに失敗\n");
    for (const auto& [name, hint] : hints) {
        const QVToolHintRecord& h = *hint;
        // Bit 0x1 is shown, 0x2 means that the function has been started, and 0x4 is normal. A
        // normal hint on display whose function has not started gives 0x5.
        uint8_t flags = (h.shown ? 0x1 : 0) | (h.functionStarted ? 0x2 : 0) | (h.normal ? 0x4 : 0);
        // The show and hide counts and steps are written as floats, while the two times are
        // integers. The order is count, step, time, first for showing and then for hiding.
        if (!SaveString(file, name) || !SaveString(file, h.text) ||
            !SaveString(file, h.showFunction) ||
            !file.Write("%i%i%i%i%i%f%f%i%f%f%i%c", h.x, h.y, h.width, h.backColor, h.textColor,
                        h.showCount, h.showStep, h.showTime, h.hideCount, h.hideStep, h.hideTime,
                        flags) ||
            !SaveRECT(file, h.left, h.top, h.right, h.bottom))
            return SaveFailed("QVSaveLoad::Save(22-6) ツールヒントデータのセーブに失敗\n");
    }
    return true;
}
