// The null device: nothing is heard and no thread runs; the core moves positions on by the
// high-resolution counter, and tests pull mixed frames themselves.
#include "platform/dsound/dsound_backend.h"

namespace dsound {
namespace {

class HeadlessBackend final : public Backend {
  public:
    const char* Name() const override { return "null"; }
    bool ClockDriven() const override { return true; }
};

}  // namespace

Backend* OpenHeadlessBackend() {
    return new HeadlessBackend;
}

}  // namespace dsound
