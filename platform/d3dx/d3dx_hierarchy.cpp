// Freeing frame hierarchies.
#include "platform/d3dx/d3dx_hierarchy.h"

#include <vector>

namespace d3dx {

// With a stack of its own, so that a long chain of siblings or children cannot exhaust the
// thread's.
d3d::HRESULT FrameDestroy(Frame* root, AllocateHierarchy* allocator) {
    if (!allocator) return d3d::D3DERR_INVALIDCALL;
    std::vector<Frame*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        Frame* frame = pending.back();
        pending.pop_back();
        if (frame->pFrameSibling) pending.push_back(frame->pFrameSibling);
        if (frame->pFrameFirstChild) pending.push_back(frame->pFrameFirstChild);
        for (MeshContainer* c = frame->pMeshContainer; c;) {
            MeshContainer* next = c->pNextMeshContainer;
            allocator->DestroyMeshContainer(c);
            c = next;
        }
        allocator->DestroyFrame(frame);
    }
    return d3d::D3D_OK;
}

}  // namespace d3dx
