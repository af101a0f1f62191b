// A picture reference that names a layer, an animation or nothing. Neither layers nor
// animations can be made yet, so an image always names nothing.
#pragma once

#include <string>

class QVImage {
  public:
    void* layer = nullptr;
    void* animation = nullptr;

    // Makes the image name the animation, else the layer, called `name`; neither: an error and
    // false, the image unchanged.
    static bool Create(const std::string& name, QVImage& image);
    // True when the image names a layer or an animation.
    static bool IsValid(const QVImage& image);
    // The destination rectangle (x, y, width, height) of what the image names.
    static void GetRect(const QVImage& image, float rect[4]);
    static void SetRect(QVImage& image, const float rect[4]);
};
