// Tool hints: a text tied to a rectangle of the window that comes up when the mouse has rested in
// the rectangle for the show time (or starts a script function instead), and goes after the
// hide time or when the mouse leaves. The table owns the records; each record owns one tooltip
// control of the platform, and `tip` is the text that control was last given (empty: hidden).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/win/win.h"

struct QVToolHintRecord {
    win::HTOOLTIP control = nullptr;  // the tip (made with the record, gone at its deletion)
    std::string tip;                  // what the tip shows now; empty: nothing
    std::string text;
    int32_t x = -1, y = -1;  // client position; -1, -1 places it at the mouse
    uint32_t width = 100;
    uint32_t backColor = 0xFFFFFF, textColor = 0;  // red in the low byte
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string showFunction;
    float showCount = 500, showStep = 0;
    uint32_t showTime = 500;
    float hideCount = 5000, hideStep = 0;
    uint32_t hideTime = 5000;
    uint8_t normal = 1, shown = 0, functionStarted = 0;
};

using QVToolHintTable = std::map<std::string, std::unique_ptr<QVToolHintRecord>>;

namespace QVToolHint {
const QVToolHintTable& Hints();
QVToolHintRecord* Create(const std::string& name, bool normal);
QVToolHintRecord* SearchName(const std::string& name);
// The time, its countdown and the per-frame step (1000 / frame rate ms; 0 for a time of 0).
void SetShowTime(QVToolHintRecord& hint, uint32_t time);
void SetHideTime(QVToolHintRecord& hint, uint32_t time);
// The tip control's largest width for a hint's width.
int MaxWidthOf(uint32_t width);
bool Show(QVToolHintRecord& hint);
bool Hide(QVToolHintRecord& hint);
bool Update(QVToolHintRecord& hint, int32_t x, int32_t y);
void Delete(const std::string& name);
}  // namespace QVToolHint
