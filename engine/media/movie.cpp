// Movies so far: none plays.
#include "engine/media/movie.h"

bool QVMovie::Execute() {
    return true;
}
bool QVMovie::IsPlaying() {
    return false;
}
void QVMovie::ReleaseAll(bool) {}
