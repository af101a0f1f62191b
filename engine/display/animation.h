// Animations: named frame animations that show the frames of a picture strip through one layer
// and step through them once a frame. Two tables hold them: by name (the order of the update and
// of the release) and by numeric id (what saves store).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/layer.h"

// The per-frame lists of one animation; every list has one entry per frame.
struct QVAnimationFrames {
    std::vector<VESKRECT> cuts;       // source rectangle on the layer's picture
    std::vector<VESKRECT> positions;  // destination rectangle on the screen
    std::vector<uint32_t> moveTimes;  // ms the layer takes to move to the frame's position
    std::vector<uint32_t> durations;  // further updates the frame stays
};

struct QVAnimationRecord {
    // The layer the frames are shown on; QVLayer::End() once that layer was deleted.
    QVLayerHandle layer;
    // Made from a file: the layer is the animation's own (an internal "#" name) and goes with it.
    bool ownsLayer = false;
    QVAnimationFrames frames;
    uint32_t timer = 0;  // updates left for the current frame
    float moveDelta[4] = {0, 0, 0, 0};
    VESKRECT moveTarget{0, 0, 0, 0};
    uint32_t moveFrames = 0;  // updates left of the move; 0 = none
    uint32_t current = 0;     // the frame shown
    uint32_t plays = 0;       // passes left; 0 = endless
    bool stopAtEnd = false;
    bool playing = false;

    size_t Count() const { return frames.durations.size(); }
    bool HasLayer() const;
};

using QVAnimationMap = std::map<std::string, std::unique_ptr<QVAnimationRecord>>;
using QVAnimationHandle = QVAnimationMap::iterator;
using QVAnimationIdMap = std::map<uint32_t, QVAnimationHandle>;

inline constexpr uint32_t kNoAnimationId = 0xFFFFFFFFu;

namespace QVAnimation {

QVAnimationMap& Table();
QVAnimationIdMap& Ids();
QVAnimationHandle End();

bool Search(const std::string& name, QVAnimationHandle& out);
bool GetAt(size_t n, QVAnimationHandle& out);
uint32_t GetID(QVAnimationHandle handle);

// A new animation over `layer`, or (when `file` is given) over a new internally named layer
// made from the file at `depth`. Frame 0 is put on the layer; the animation does not play yet.
bool Create(const std::string& name, QVAnimationHandle& out, QVLayerHandle layer, const char* file,
            uint32_t depth, const QVAnimationFrames& frames);
// A copy of `source` drawing the rectangle (none: the whole) of its layer's picture through a
// layer of its own.
bool CreateFromAnimationRect(const std::string& name, QVAnimationHandle source,
                             QVAnimationHandle& out, const VESKRECT* rect);
// The record takes the layer and the lists and shows frame 0.
void SetFrames(QVAnimationRecord& record, QVLayerHandle layer, const QVAnimationFrames& frames);

// Plays from frame 0, `plays` passes (0: until stopped), fading the layer in over `fadeTime` ms.
void Play(QVAnimationRecord& record, uint32_t plays, int32_t fadeTime);
// Moves every frame's position rectangle to `target` over `time` ms.
void MovePosition(QVAnimationHandle handle, int32_t time, const VESKRECT& target);
void MovePositionSub(QVAnimationRecord& record, int32_t time, const VESKRECT& target);

// One update of every animation, in name order.
void Execute();
void ExecuteOne(QVAnimationRecord& record);

// Deletes one animation; every picture reference naming it becomes nothing.
void Delete(QVAnimationHandle handle);
// Deletes every animation; with the flag each leftover is reported.
void ReleaseAll(bool report);
// Start of the main phase: animation ids from 0.
void ResetIdCounter();
// The next animation made takes `id` when no animation holds it; otherwise, and for
// kNoAnimationId, the id after the largest in use. A load makes each animation under its saved id.
void SetNextId(uint32_t id);
// The layer is being deleted: every animation showing on it keeps no layer.
void DetachLayer(QVLayerHandle layer);

}  // namespace QVAnimation
