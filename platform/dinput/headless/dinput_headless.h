// The headless back end of the input module: no outside world; the test host sets keys and
// controllers through the core's input functions, so there is nothing to refresh.
#pragma once
#include "platform/dinput/dinput_backend.h"

namespace dinput {

class HeadlessBackend : public Backend {
  public:
    const char* Name() const override { return "headless"; }
};

}  // namespace dinput
