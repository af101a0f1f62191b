// A picture reference that names a layer, an animation or nothing. Widgets, click-wait icons and
// the mouse pointer hold their pictures through it; deleting what it names makes it nothing
// (the deleting code tells every holder, which calls Detach).
#pragma once

#include <string>

#include "engine/display/animation.h"
#include "engine/display/layer.h"

class QVImage {
  public:
    // The named entries of the layer and animation tables; null = none. Map entries stay where
    // they are until erased, so the pointers hold while the tables change around them.
    QVLayerMap::value_type* layer = nullptr;
    QVAnimationMap::value_type* animation = nullptr;

    // Makes the image name the animation, else the layer, called `name`; neither: an error and
    // false, the image unchanged.
    static bool Create(const std::string& name, QVImage& image);
    // A new layer or animation named `name`, cut by `rect` (none: the whole) from what the image
    // names; `out` names it.
    static bool CreateFromImageRect(const QVImage& image, const std::string& name,
                                    const VESKRECT* rect, QVImage& out);
    // True when the image names a layer or an animation.
    static bool IsValid(const QVImage& image);
    // The destination rectangle (x, y, width, height): the layer's, or the animation's current
    // frame's.
    static void GetRect(const QVImage& image, float rect[4]);
    // A layer's is set; an animation moves there at its next update.
    static void SetRect(QVImage& image, const float rect[4]);
    // The layer's cut (source) rectangle; zeros and no effect for an animation.
    static void GetFRect(const QVImage& image, float rect[4]);
    static void SetFRect(QVImage& image, const float rect[4]);
    // True while the layer's position moves (always false for an animation).
    static bool GetLayerState(const QVImage& image);
    // True while the alpha of the layer, or of the animation's layer, changes.
    static bool GetBaseLayerState(const QVImage& image);
    // With no entry the image becomes nothing. Otherwise, when it names `entry` (a layer entry
    // with the flag set, an animation entry without), that part becomes none. True when changed.
    static bool Detach(QVImage& image, const void* entry, bool isLayer);

    // The handles of what the image names (End() of the table when none).
    static QVLayerHandle LayerOf(const QVImage& image);
    static QVAnimationHandle AnimationOf(const QVImage& image);
};
