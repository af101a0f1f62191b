// Layers: named pictures in three tables (by name, by id, in draw order) and the ordered record
// of every change that rebuilding the pictures needs (the layer history).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/display/texture.h"

using QVLayerMap = std::map<std::string, QVTexture*>;
using QVLayerHandle = QVLayerMap::iterator;
using QVLayerIdMap = std::map<uint32_t, QVLayerHandle>;
using QVLayerDepthMap = std::multimap<uint32_t, QVLayerHandle>;

inline constexpr uint32_t kNoLayerId = 0xFFFFFFFFu;

// The id the next object of an id table is to take: `wanted` when the table does not hold it and
// it is not `none`, else the one after the largest id in use (0 for an empty table), kept below
// `none`.
template <typename IdMap>
uint32_t NextFreeId(const IdMap& ids, uint32_t wanted, uint32_t none) {
    if (wanted != none && !ids.count(wanted)) return wanted;
    if (ids.empty()) return 0;
    uint32_t last = ids.rbegin()->first;
    return last + 1 < none ? last + 1 : none - 1;
}

// One change of the history; the rectangles are x, y, w, h in layer pixels.
struct QVLayerHistoryRecord {
    uint32_t kind = 0;
    std::string firstName;
    uint32_t firstId = kNoLayerId;
    std::string secondName;
    uint32_t secondId = kNoLayerId;
    int32_t firstRect[4] = {0, 0, 0, 0};
    int32_t secondRect[4] = {0, 0, 0, 0};
    int32_t values[5] = {0, 0, 0, 0, 0};
};
using QVLayerHistory = std::vector<QVLayerHistoryRecord>;

// The kinds of history record.
enum : uint32_t {
    kHistEmpty = 1,
    kHistFile = 2,
    kHistRect = 3,
    kHistCopy = 4,
    kHistScreen = 5,
    kHistFill = 6,
    kHistDepth = 7,
    kHistColorReverse = 8,
    kHistAlphaMask = 9,
    kHistMosaic = 10,
    kHistBlur = 11,
    kHistMapping = 12,
    kHistBackup = 13,
    kHistRestore = 14,
    kHistRelease = 15,
    // The screen transitions.
    kHistScreenStart = 16,
    kHistScreenFade = 17,
    kHistCircleIn = 18,
    kHistCircleOut = 19,
    kHistWaveIn = 20,
    kHistWaveOut = 21,
    kHistMosaicIn = 22,
    kHistMosaicOut = 23,
    kHistBlurIn = 24,
    kHistBlurOut = 25,
    kHistScreenMapping = 26,
};

struct QVLayerState {
    QVLayerMap layers;
    QVLayerIdMap ids;
    QVLayerDepthMap depths;
    QVLayerHistory history;
    uint32_t idCounter = 0;
    // The colour key that file layers are loaded with while the flag is set.
    bool useColorKey = false;
    uint32_t colorKey = 0;
    // The screen-transition pictures, drawn over every layer while a transition runs.
    QVTexture* beforeScreen = nullptr;
    QVTexture* afterScreen = nullptr;
    bool holdScreenEffect = false;
};

namespace QVLayer {

QVLayerState& State();

// Lookups; end() of the name table means no layer.
QVLayerHandle End();
bool Search(const std::string& name, QVLayerHandle& out);
bool GetAt(size_t n, QVLayerHandle& out);
uint32_t GetID(QVLayerHandle handle);
QVLayerDepthMap::iterator SearchDepth(QVLayerHandle handle);
bool EraseID(QVLayerHandle handle);
// The next layer made takes `id` when no layer holds it; otherwise, and for kNoLayerId, the id
// after the largest in use. A load rebuilds each layer under the id it was saved with, so that a
// save of the loaded state names the layers as the first save did.
void SetNextId(uint32_t id);
bool GetHistory(size_t n, QVLayerHistoryRecord& out);
VESKRECT GetPosition(QVLayerHandle handle);
void SetPosition(QVLayerHandle handle, float x, float y, float w, float h);
void SetPositionRect(QVLayerHandle handle, const VESKRECT& rect);

void AddHistory(uint32_t kind, const std::string& firstName, uint32_t firstId,
                const std::string& secondName, uint32_t secondId, const int32_t* firstRect,
                const int32_t* secondRect, const int32_t* values);

// Creation: each new layer starts invisible (alpha 0) and is recorded.
bool CreateFromFileEx(QVLayerHandle& out, const std::string& name, const char* file, uint32_t depth,
                      bool useKey, uint32_t key, int32_t width, int32_t height,
                      const int32_t* source);
bool CreateFromFile(QVLayerHandle& out, const std::string& name, const char* file, uint32_t depth,
                    const int32_t* source, int32_t width, int32_t height);
bool CreateFromLayerRect(QVLayerHandle& out, const std::string& name, QVLayerHandle source,
                         const VESKRECT* rect, uint32_t depth);
bool CreateFromLayer(QVLayerHandle& out, const std::string& name, QVLayerHandle source,
                     uint32_t depth, const int32_t* rect);
bool CreateFromScreen(QVLayerHandle& out, const std::string& name, uint32_t depth);

// Changes.
bool SetDepth(QVLayerHandle handle, uint32_t depth);
bool ColorFill(QVLayerHandle handle, const int32_t* rect, uint32_t argb, bool record);
bool Backup(QVLayerHandle handle, bool replace);
bool Restore(QVLayerHandle handle);

// Moves over `time` ms at the engine frame rate; a time that gives no whole frame, or the
// effect-off switch, applies the end at once.
void Rotate(QVLayerHandle handle, int32_t degrees, int32_t time, bool loop);
void MoveAlpha(QVTexture& texture, int32_t time, double from, double to);
void MovePosition(QVLayerHandle handle, int32_t time, const VESKRECT& target);
void MoveCut(QVLayerHandle handle, int32_t time, const VESKRECT& target);

// Pixel effects on a layer over `time` ms (rectangles x, y, w, h in layer pixels, 0 for the
// image's width or height), each recorded in the history.
bool ColorReverse(QVLayerHandle handle, const int32_t* rect, int32_t time);
// The alpha from the red of `mask`'s picture, or of the image file `name` when `mask` is End().
bool SetAlphaMask(QVLayerHandle handle, QVLayerHandle mask, const std::string& name);
bool StartMosaic(QVLayerHandle handle, const int32_t rect[4], int32_t blockW, int32_t blockH,
                 int32_t time);
bool StartBlur(QVLayerHandle handle, const int32_t rect[4], int32_t strength, int32_t time);
// The picture vanishes in the order of the mapping picture (a layer's, else an image file's
// red), over `total` ms of which the last `fade` fade each pixel out.
bool ExeMapping(QVTexture& texture, const std::string& name, const int32_t rect[4], int32_t total,
                int32_t fade);
bool StartMappingSub(QVLayerHandle handle, const std::string& name, const int32_t rect[4],
                     int32_t total, int32_t fade);
// Stops leave the pixels as they are; without a running effect they warn.
bool StopMosaic(QVLayerHandle handle);
bool StopBlur(QVLayerHandle handle);
bool StopMapping(QVLayerHandle handle);
// The position returns to where the quake started from.
void StopQuake(QVLayerHandle handle);

// Screen transitions: the before-screen picture (the screen when the transition was prepared)
// and the after-screen picture (the screen when an in-transition starts), drawn over every
// layer. Times in ms; the effect-off switch makes them 0.
bool StartScreenEffectSub();
bool StartScreenEffect();
bool SetAftScreen();
void SetScreenAlpha(double before, double after);
bool StopScreenEffect();
// Deletes both screen pictures; the history keeps its records.
void DropScreenPictures();
bool ScreenFade(int32_t time);
bool ScreenCircleIn(int32_t centerX, int32_t centerY, int32_t startRX, int32_t startRY,
                    int32_t endRX, int32_t endRY, int32_t time, bool fade);
bool ScreenCircleOut(int32_t centerX, int32_t centerY, int32_t startRX, int32_t startRY,
                     int32_t endRX, int32_t endRY, int32_t time, bool fade);
bool ScreenWaveIn(const int32_t start[3], const int32_t end[3], int32_t time, bool fade);
bool ScreenWaveOut(const int32_t start[3], const int32_t end[3], int32_t time, bool fade);
bool ScreenMosaicIn(int32_t blockW, int32_t blockH, int32_t time);
bool ScreenMosaicOut(int32_t blockW, int32_t blockH, int32_t time);
bool ScreenBlurIn(int32_t strength, int32_t time);
bool ScreenBlurOut(int32_t strength, int32_t time);
bool ScreenMapping(const std::string& name, int32_t total, int32_t fade);

// Runs one history record of an effect (kinds 8 to 12) or a screen transition (16 to 26)
// again, as a load does; false for other kinds or when the operation fails.
bool ReplayEffect(const QVLayerHistoryRecord& record);

// Deletes one layer; a text object's layer only with the text flag; with the record flag the
// history forgets it.
void Delete(QVLayerHandle handle, bool textLayer, bool record);

// Per-frame update; `mayRead` is false while a screen transition runs.
bool Execute(bool& mayRead);
// Draws every layer in depth order, between the clear and the present.
void Draw();
// Deletes every layer; with the flag each leftover is reported.
void ReleaseAll(bool report);
// Start of the main phase: layer ids from 0, the colour-key flag for new layers off, and no
// screen transition (no hold, no before- or after-screen picture).
void ResetForBegin();

}  // namespace QVLayer

// Deletes every layer that deletion removes (clear_layer, clear_all); false when the table cannot
// be walked.
bool ClearLayer();
