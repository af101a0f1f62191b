// The D3DX stand-in's test seams.
#include "platform/d3dx/d3dx_test_hooks.h"

namespace d3dx {
namespace {
TestHooks g_hooks;
}  // namespace

TestHooks& GetTestHooks() {
    return g_hooks;
}

void ResetTestHooks() {
    g_hooks = TestHooks{};
}

}  // namespace d3dx
