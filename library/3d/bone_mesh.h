// The skinned mesh: converted into an indexed vertex-blended mesh split into bone combinations,
// each drawn with a palette of at most 32 bone matrices that follow the world transforms of the
// frames the bones are named after.
#pragma once
#include <cstdint>
#include <vector>

#include "library/3d/mesh.h"

class CBoneMesh : public CBaseMesh {
  public:
    static constexpr uint32_t kMaxPalette = 32;

    CBoneMesh(uint16_t major, uint16_t minor) : CBaseMesh(major, minor) {}
    // Releases the skin.
    ~CBoneMesh() override;

    // world := the model's matrix: the bone matrices already carry the frames' world
    // transforms. The box follows.
    void UpdateMatrix(const CMatrix& parentWorld, const CMatrix& root) override;
    // Nothing while hidden (there is no view-volume test: the bones may carry the vertices
    // anywhere); else each bone combination with its palette, in every pass.
    int32_t Render() override;
    // Each bone points at the world transform of the first frame of its name; a bone that
    // names no frame follows the model's matrix, so its vertices stay where the mesh has them.
    void LinkBones(CFrame* const* frames, uint32_t count) override;
    bool Create(d3dx::Mesh* mesh, d3dx::SkinInfo* skin) override;
    bool IsSkinned() const override { return true; }
    uint32_t GetMaxInfluences() const override { return maxInfluences_; }
    uint32_t GetPaletteSize() const override { return paletteSize_; }

    const std::vector<d3dx::BoneCombination>& GetCombinations() const { return combinations_; }
    // Each bone's frame world transform, null for a bone no frame is named after.
    const std::vector<const CMatrix*>& GetBoneWorlds() const { return boneWorlds_; }
    // The palette the last drawn combination sent.
    static const float* GetPalette();

  private:
    std::vector<CMatrix> offsets_;
    uint32_t paletteSize_ = 0;
    uint32_t maxInfluences_ = 0;
    std::vector<d3dx::BoneCombination> combinations_;
    d3dx::SkinInfo* skin_ = nullptr;
    std::vector<const CMatrix*> boneWorlds_;
};
