// Picture references: the lookup by name and the rectangle and state access that widgets and
// the mouse pointer use, whether the picture is a layer or an animation.
#include "engine/display/image.h"

#include "engine/script/reporters.h"

namespace {

// An animation is followed to the texture of the layer it runs on. HasLayer() is asked first
// because that handle is dereferenced next; without a layer the result is null, which callers have
// to test.
QVTexture* TextureOf(const QVImage& image) {
    if (image.layer) return image.layer->second;
    if (image.animation && image.animation->second->HasLayer())
        return image.animation->second->layer->second;
    return nullptr;
}

void ToArray(const VESKRECT& r, float rect[4]) {
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.w;
    rect[3] = r.h;
}

}  // namespace

bool QVImage::Create(const std::string& name, QVImage& image) {
    QVAnimationHandle a;
    if (QVAnimation::Search(name, a)) {
        image.layer = nullptr;
        // The address of the table entry itself, not of a copy: Detach later recognises the entry
        // by this address.
        image.animation = &*a;
        return true;
    }
    QVLayerHandle l;
    if (QVLayer::Search(name, l)) {
        image.layer = &*l;
        image.animation = nullptr;
        return true;
    }
    ReportErrorAt("QVImage::Create(1)", "\"%s\" レイヤーでもアニメーションでもありません\n",
                  name.c_str());
    return false;
}

// `out` is written only once the new object exists, so a failure, or an image naming nothing,
// leaves it as it was.
bool QVImage::CreateFromImageRect(const QVImage& image, const std::string& name,
                                  const VESKRECT* rect, QVImage& out) {
    if (image.layer) {
        QVLayerHandle source = LayerOf(image), made;
        auto depth = QVLayer::SearchDepth(source);
        // The new layer goes to its source's depth: one cut from a layer at depth 5 is also at 5.
        // A source missing from the depth table gives 0.
        uint32_t d = depth == QVLayer::State().depths.end() ? 0 : depth->first;
        if (!QVLayer::CreateFromLayerRect(made, name, source, rect, d)) return false;
        out.layer = &*made;
        out.animation = nullptr;
        return true;
    }
    if (image.animation) {
        QVAnimationHandle made;
        if (!QVAnimation::CreateFromAnimationRect(name, AnimationOf(image), made, rect))
            return false;
        out.layer = nullptr;
        out.animation = &*made;
        return true;
    }
    return false;
}

bool QVImage::IsValid(const QVImage& image) {
    return image.layer || image.animation;
}

void QVImage::GetRect(const QVImage& image, float rect[4]) {
    // Zeros first, so `rect` is filled even when the image names nothing or the animation's
    // current frame has no position, as with an empty frame list.
    ToArray(VESKRECT{0, 0, 0, 0}, rect);
    if (image.layer) {
        ToArray(image.layer->second->position, rect);
    } else if (image.animation) {
        const QVAnimationRecord& r = *image.animation->second;
        if (r.current < r.frames.positions.size()) ToArray(r.frames.positions[r.current], rect);
    }
}

void QVImage::SetRect(QVImage& image, const float rect[4]) {
    const VESKRECT r{rect[0], rect[1], rect[2], rect[3]};
    if (image.layer)
        image.layer->second->position = r;
    else if (image.animation)
        QVAnimation::MovePositionSub(*image.animation->second, 0, r);
}

void QVImage::GetFRect(const QVImage& image, float rect[4]) {
    ToArray(image.layer ? image.layer->second->cut : VESKRECT{0, 0, 0, 0}, rect);
}

void QVImage::SetFRect(QVImage& image, const float rect[4]) {
    if (image.layer) image.layer->second->cut = VESKRECT{rect[0], rect[1], rect[2], rect[3]};
}

bool QVImage::GetLayerState(const QVImage& image) {
    // QVLayer::MovePosition drops positionMove when it applies the target at once, so such a move
    // does not show here. At 60 frames a second, 10 ms is 0.6 of a frame and counts as at once.
    return image.layer && image.layer->second->positionMove != nullptr;
}

bool QVImage::GetBaseLayerState(const QVImage& image) {
    const QVTexture* t = TextureOf(image);
    return t && t->alphaMove != nullptr;
}

// `entry` is only compared, never dereferenced. A null entry returns true even if the image was
// already empty.
bool QVImage::Detach(QVImage& image, const void* entry, bool isLayer) {
    if (!entry) {
        image = QVImage{};
        return true;
    }
    if (isLayer) {
        if (image.layer != entry) return false;
        image.layer = nullptr;
        return true;
    }
    // A layer takes precedence: while one is set, an animation entry does not match.
    if (image.layer || image.animation != entry) return false;
    image.animation = nullptr;
    return true;
}

// The stored pointer cannot be turned into a map iterator, so the entry's key is looked up again.
// This reads the entry, so it must not have been erased yet; QVLayer::Delete clears the holders
// before erasing for that reason.
QVLayerHandle QVImage::LayerOf(const QVImage& image) {
    if (!image.layer) return QVLayer::End();
    return QVLayer::State().layers.find(image.layer->first);
}

QVAnimationHandle QVImage::AnimationOf(const QVImage& image) {
    if (!image.animation) return QVAnimation::End();
    return QVAnimation::Table().find(image.animation->first);
}
