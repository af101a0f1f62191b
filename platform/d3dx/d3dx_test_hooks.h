// Test seams of the D3DX stand-in: make chosen X-file, mesh and attribute-table calls fail as
// they can on a machine short of memory, and count the mesh readings. Only tests call these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace d3dx {

struct TestHooks {
    bool failXFileCreate = false;  // XFileCreate answers E_OUTOFMEMORY
    // Returns true to make RegisterTemplates of those bytes fail (E_OUTOFMEMORY).
    std::function<bool(const void* data, size_t size)> failRegisterTemplates;
    // Returns true to make GetAttributeTable fail (D3DERR_INVALIDCALL): asked with false for
    // the call that only counts, with true for the one that copies the table.
    std::function<bool(bool copying)> failAttributeTable;
    // Returns true to make CloneMeshFVF into that format fail (E_OUTOFMEMORY).
    std::function<bool(uint32_t fvf)> failClone;
    bool failLockVertexBuffer = false;  // LockVertexBuffer answers D3DERR_INVALIDCALL
    bool failLockIndexBuffer = false;   // LockIndexBuffer answers D3DERR_INVALIDCALL
    uint32_t meshReads = 0;             // LoadSkinMeshFromXof calls so far
};

TestHooks& GetTestHooks();
void ResetTestHooks();

}  // namespace d3dx
