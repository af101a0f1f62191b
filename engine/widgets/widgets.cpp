// Tool hints so far: an empty table.
#include "engine/widgets/widgets.h"

bool QVToolHint::Execute() {
    return true;
}
void QVToolHint::ReleaseAll() {}
