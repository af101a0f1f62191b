// The headless input back end is always available.
#include "platform/dinput/headless/dinput_headless.h"

namespace dinput {

Backend* CreateHeadlessBackend() {
    return new HeadlessBackend;
}

}  // namespace dinput
