// What the media and movie modules share of a filter graph: the graph built for one file with
// the interfaces both use, its release, and the controls that are the same call in both.
#pragma once
#include <cstdint>

#include "platform/dshow/dshow.h"

namespace VeskMediaGraph {

// Plain data, so that a table entry holding it can be cleared with memset.
struct Graph {
    dshow::GraphBuilder* graph;
    dshow::MediaSeeking* seeking;
    dshow::MediaEventEx* events;
    dshow::VideoWindow* videoWindow;
    dshow::MediaControl* control;
    dshow::BasicAudio* audio;
};

// Builds the graph that plays the file (a path of the operating system) and takes each
// interface. Null on success, else the log text of the step that failed; what was built is
// then left for Release.
const char* Open(Graph& g, const char* osPath);
// The same over a file held in memory (the caller keeps the block alive until Release), as a
// memory reader announcing `type` hands it on.
const char* OpenMemory(Graph& g, const void* block, uint64_t size, const dshow::MediaType& type);
// Gives back every interface and the graph (its decoder threads end with it).
void Release(Graph& g);

void SeekTo(Graph& g, int64_t position);  // 100-nanosecond units from the start
int64_t Duration(Graph& g);
int64_t Position(Graph& g);
void SetVolume(Graph& g, float volume);  // percent, 0 silent .. 100 full
void SetPan(Graph& g, float pan);        // -100 left .. 100 right
void SetSpeed(Graph& g, double speed);   // percent of the recorded rate
// Tests: waits until the graph has decoded ahead what it can.
void WaitCued(Graph& g);

}  // namespace VeskMediaGraph
