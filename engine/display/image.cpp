// Picture references so far: nothing to name.
#include "engine/display/image.h"

#include "engine/script/reporters.h"

// There are no animations or layers to find yet.
bool QVImage::Create(const std::string& name, QVImage&) {
    ReportError("\"%s\" レイヤーでもアニメーションでもありません\n", name.c_str());
    return false;
}

bool QVImage::IsValid(const QVImage& image) {
    return image.layer || image.animation;
}

void QVImage::GetRect(const QVImage&, float rect[4]) {
    for (int i = 0; i < 4; ++i) rect[i] = 0;
}

void QVImage::SetRect(QVImage&, const float*) {}
