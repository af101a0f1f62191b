// Saving and loading the engine's whole state: the save stream (one positional stream of binary
// fields, section after section, with no header or markers), its record writers, the save and
// global-save workers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/display/animation.h"
#include "library/core/vesk_texture.h"

class QVFile;
class QVImage;
class QVKeySet;
class QVSwitch;
class QVTextLayer;
class QVVariable;
struct QVKeyGroup;
struct QVSelectMotion;
struct QVSelectLayout;

namespace QVSaveLoad {

// The save indexes of one save: key groups, buttons and text objects are named in the stream by
// their position in the section that writes them (their tables are ordered by name). Filled by
// sections 5, 7 and 12, read by every key set, bar, button group and select choice after them.
struct SaveIndex {
    std::unordered_map<const QVKeyGroup*, int32_t> keyGroups;
    std::unordered_map<const QVSwitch*, int32_t> buttons;
    std::unordered_map<const QVTextLayer*, int32_t> texts;
};

// The objects a load made for the saved ids of the stream: layers and animations by their saved
// ids, key groups, buttons and texts by their saved positions (buttons and texts with the names
// they were made under). Filled by sections 3, 4, 5, 7 and 12, read by every reference after.
struct LoadIndex {
    std::map<uint32_t, QVLayerHandle> layers;
    std::map<uint32_t, QVAnimationHandle> animations;
    std::map<uint32_t, QVKeyGroup*> keyGroups;
    std::map<uint32_t, std::pair<std::string, QVSwitch*>> buttons;
    std::map<uint32_t, std::string> texts;
    // Empty layers of a text picture's whole size that hold only a text picture's small first
    // part, until a text takes the layer or something else uses it.
    std::set<uint32_t> smallPictures;
};

// Makes the layer of the saved id, if it holds a part only for a text's picture, hold the whole
// black picture its history records; false when that picture cannot be made.
bool WholePicture(LoadIndex& index, uint32_t id);
// The same for every layer still small.
bool WholePictures(LoadIndex& index);

// A font record as the stream holds it.
struct FontRecord {
    std::string face;
    int32_t size = 0;
    uint8_t bold = 0, italic = 0;
    uint32_t color = 0;
};

// The id a running selection's choice is saved with for a button or text that is gone.
inline constexpr int32_t kGone = -1;

// A call frame's flag byte in the development engine's section 10, beside the selection flag
// (bit 0): the frame's call had not found its `function` line yet, and the name it seeks
// follows. Saves written before the bit was used have it clear.
inline constexpr uint8_t kFrameSeeks = 0x2;

// A running selection's flag byte in section 15, beside the cancel request (bit 0): the result
// index holds a decide press that a call kept while it held the list, which the list has not
// taken yet. Saves written before the bit was used have it clear.
inline constexpr uint8_t kSelectHeld = 0x2;

// Where each section of a stream begins: its number and the stream offset, in stream order.
using SectionStarts = std::vector<std::pair<int, size_t>>;

// The whole stream in section order; with `starts`, where each section began. False after the
// message of the first field that failed (what was written stays in the file object).
bool SaveState(QVFile& file, SectionStarts* starts = nullptr);
// Releases what the stream rebuilds and reads it back section by section; false after the
// message of the first step that failed, with what was rebuilt before it kept.
bool LoadState(QVFile& file);

// `save`: the stream into the file at `path`, which is replaced only when the whole new file has
// been written. `save_global`: the global variables alone.
bool Save(const std::string& path);
bool SaveGlobal(const std::string& path);
// Test seam: told after each `save` that reached its file the path it was given and where each
// section of its stream begins.
void SetSaveWatch(std::function<void(const std::string& path, const SectionStarts& starts)> watch);
// `load`: the whole state from the file at `path`. `load_global`: the global variables alone.
bool Load(const std::string& path);
bool LoadGlobal(const std::string& path);

// Reports a failed step and gives false: the development engine's message as it is, the release
// engine's tag alone. A save's tag takes the odd number below an even one
// ("QVSaveLoad::Save(2-1)\n") and keeps an odd one; a load's tag takes its last number less one.
bool SaveFailed(const char* message);
bool LoadFailed(const char* message);

// Record writers; each gives false after its own message.
// string: int32 length, then the bytes.
bool SaveString(QVFile& file, const std::string& text);
// Four int32 in the order given.
bool SaveRECT(QVFile& file, int32_t a, int32_t b, int32_t c, int32_t d);
// x, y, width, height as f32.
bool SaveVESKRECT(QVFile& file, const VESKRECT& rect);
bool SaveVESKRECT(QVFile& file, const float rect[4]);
// The face, then size, style byte (bit 0 bold, bit 1 italic) and colour.
bool SaveFont(QVFile& file, const std::string& face, int32_t size, uint8_t bold, uint8_t italic,
              uint32_t color);
// The key set as {save index of its group, wanted state} entries.
bool SaveQVKeyGroup(QVFile& file, const QVKeySet& keys, const SaveIndex& index);
// 1 and the layer id, 2 and the animation id, or 0 and 0.
bool SaveQVImage(QVFile& file, const QVImage& image);
// One variable record: name, type, dimension chain, values.
bool SaveVariableData(QVFile& file, const std::string& name, const QVVariable& variable);
// The normal variables (`normal`) or the global ones, as a count and their records.
bool SaveVariable(QVFile& file, bool normal);
// The local tables of the call stack from the oldest, then the current one.
bool SaveLocalVariable(QVFile& file);
bool SaveSelectMoveSetting(QVFile& file, const QVSelectMotion& motion);
bool SaveSelectRect(QVFile& file, const QVSelectLayout& layout);

// The sections, by the group of records they hold.
bool SaveScripts(QVFile& file);                          // 1
bool SaveSystem(QVFile& file);                           // 2
bool SaveLayers(QVFile& file);                           // 3
bool SaveAnimations(QVFile& file);                       // 4
bool SaveMousePointer(QVFile& file);                     // 19
bool SaveKeyGroups(QVFile& file, SaveIndex& index);      // 5
bool SaveKeyWait(QVFile& file, const SaveIndex& index);  // 6
bool SaveButtons(QVFile& file, SaveIndex& index);        // 7
bool SaveBars(QVFile& file, const SaveIndex& index);     // 8
bool SaveCommandAliases(QVFile& file);                   // 9
bool SaveExecution(QVFile& file);                        // 10
bool SaveSounds(QVFile& file);                           // 11
bool SaveTexts(QVFile& file, SaveIndex& index);          // 12
bool SaveTextLog(QVFile& file);                          // 13
bool SaveVariables(QVFile& file);                        // 14
bool SaveSelect(QVFile& file, const SaveIndex& index);   // 15
bool SaveFunctions(QVFile& file);                        // 16
bool SaveMovies(QVFile& file);                           // 17
bool SaveTimeEvents(QVFile& file);                       // 20
bool SaveMenus(QVFile& file);                            // 21
bool SaveToolHints(QVFile& file);                        // 22

// Field reads of the load; false when a field does not match or the data ends inside one.
bool Fields(QVFile& file, const char* format, ...);
// A count field, which must be 0 or more and leave `least` bytes in the data for each entry.
bool ReadCount(QVFile& file, uint32_t& count, uint32_t least);

// Record readers, the writers' counterparts; each gives false after its own message.
bool LoadString(QVFile& file, std::string& out);
bool LoadRECT(QVFile& file, int32_t rect[4]);
bool LoadVESKRECT(QVFile& file, VESKRECT& rect);
bool LoadVESKRECT(QVFile& file, float rect[4]);
bool LoadFont(QVFile& file, FontRecord& out);
// Appends the saved bindings to `keys` through the key-group index.
bool LoadQVKeyGroupSet(QVFile& file, const LoadIndex& index, QVKeySet& keys);
// Kind 0 leaves `image` as it is; 1 and 2 make it name the rebuilt layer or animation.
bool LoadQVImage(QVFile& file, const LoadIndex& index, QVImage& image, uint8_t* kind = nullptr);
// The normal variables (`normal`) or the global ones into their (emptied) table.
bool LoadVariable(QVFile& file, bool normal);
bool LoadLocalVariable(QVFile& file);
bool LoadSelectMoveSetting(QVFile& file, QVSelectMotion& motion);
bool LoadSelectRect(QVFile& file, QVSelectLayout& layout);

// The load's sections, in stream order.
bool LoadScripts(QVFile& file);                               // 1
bool LoadSystem(QVFile& file);                                // 2
bool LoadLayers(QVFile& file, LoadIndex& index);              // 3
bool LoadAnimations(QVFile& file, LoadIndex& index);          // 4
bool LoadMousePointer(QVFile& file, const LoadIndex& index);  // 19
bool LoadKeyGroups(QVFile& file, LoadIndex& index);           // 5
bool LoadKeyWait(QVFile& file, const LoadIndex& index);       // 6
bool LoadButtons(QVFile& file, LoadIndex& index);             // 7
bool LoadBars(QVFile& file, const LoadIndex& index);          // 8
bool LoadCommandAliases(QVFile& file);                        // 9
bool LoadExecution(QVFile& file);                             // 10
bool LoadSounds(QVFile& file);                                // 11
bool LoadTexts(QVFile& file, LoadIndex& index);               // 12
bool LoadTextLog(QVFile& file);                               // 13
bool LoadVariables(QVFile& file);                             // 14
bool LoadSelect(QVFile& file, const LoadIndex& index);        // 15
bool LoadFunctions(QVFile& file);                             // 16
bool LoadMovies(QVFile& file);                                // 17
bool LoadTimeEvents(QVFile& file);                            // 20
bool LoadMenus(QVFile& file);                                 // 21
bool LoadToolHints(QVFile& file);                             // 22

}  // namespace QVSaveLoad
