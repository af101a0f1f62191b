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
    kHistBackup = 13,
    kHistRestore = 14,
    kHistRelease = 15,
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

// Deletes one layer; a text object's layer only with the text flag; with the record flag the
// history forgets it.
void Delete(QVLayerHandle handle, bool textLayer, bool record);

// Per-frame update; `mayRead` is false while a screen transition runs.
bool Execute(bool& mayRead);
// Draws every layer in depth order, between the clear and the present.
void Draw();
// Deletes every layer; with the flag each leftover is reported.
void ReleaseAll(bool report);
// After a device reset: every layer's picture is made again by running the history once more
// over the existing layers, which keep their names, ids, depths and display state. False (after
// an internal error) when a picture cannot be made again.
bool RebuildPictures();
// Start of the main phase: layer ids from 0, the colour-key flag for new layers off, and no
// screen transition (no hold, no before- or after-screen picture).
void ResetForBegin();

}  // namespace QVLayer

// Deletes every layer that deletion removes (clear_layer, clear_all); false when the table cannot
// be walked.
bool ClearLayer();
