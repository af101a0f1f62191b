// Reading an X file into a model, and the manager's two creators.
#include "library/3d/model_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "library/3d/animation.h"
#include "library/3d/bone_mesh.h"
#include "library/3d/frame.h"
#include "library/3d/material.h"
#include "library/3d/mesh.h"
#include "library/3d/model.h"
#include "library/3d/model_animation.h"
#include "library/3d/model_ex.h"
#include "library/3d/model_kind.h"
#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_memory.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/d3dx/d3dx_mesh.h"

namespace {

constexpr uint32_t kMaxBones = 48;

void LogAllocationFailure() {
    Vesk::LogRed("メモリの確保に失敗");
    Vesk::LogLineBreak();
}

// An object's name, or the default for an unnamed one.
const char* NameOf(const d3dx::XFileData& data, const char* unnamed) {
    return data.GetName().empty() ? unnamed : data.GetName().c_str();
}

// A texture file name without its folders.
const char* LastComponent(const char* path) {
    const char* cut = std::strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

// The children of a data object in order.
template <class Visit>
void ForChildren(const d3dx::XFileData& data, Visit visit) {
    for (size_t i = 0; i < data.GetChildren(); ++i) {
        if (const d3dx::XFileData* child = data.GetChild(i)) visit(*child);
    }
}

}  // namespace

CModelLoader::~CModelLoader() {
    if (model_) model_->Release();
    sets_.Reset();
}

CModelLoader::MeshRead::~MeshRead() {
    if (skin) skin->Release();
    if (mesh) mesh->Release();
}

const CModelLoader::MeshRead& CModelLoader::ReadMesh(const d3dx::XFileData& data, MeshRead* own) {
    MeshRead* read = own;
    if (data.IsReferenced()) {
        auto [it, added] = reads_.try_emplace(&data);
        if (!added) return it->second;
        read = &it->second;
    }
    read->result = d3dx::LoadSkinMeshFromXof(data, d3dx::D3DXMESH_SYSTEMMEM, &read->materials,
                                             &read->skin, &read->mesh);
    return *read;
}

CFrame* CModelLoader::NewFrame() {
    CFrame* frame = frameCount_ < kMaxFrames ? new (std::nothrow) CFrame : nullptr;
    if (!frame) {
        LogAllocationFailure();
        return nullptr;
    }
    ++frameCount_;
    return frame;
}

bool CModelLoader::LoadFromFile(const char* name, uint16_t major, uint16_t minor,
                                CBaseMgr* manager) {
    VFILE file = VeskFile::Open(name, true);
    if (!file) {
        Vesk::Log("} : ");
        Vesk::LogRed("ファイルが読み込めませんでした");
        Vesk::LogLineBreak();
        return false;
    }
    const uint32_t size = VeskFile::GetSize(file);
    void* block = Vesk::MemAlloc(size ? size : 1);
    const uint32_t read = block ? VeskFile::Read(file, size, block) : 0;
    VeskFile::Close(file);
    const bool loaded = block && LoadFromMemory(block, read, major, minor, manager);
    Vesk::MemFree(block);
    char path[CBaseObject::kNameSize] = {};
    if (model_ && VeskFile::GetFilePath(path, name)) model_->SetName(path);
    return loaded;
}

bool CModelLoader::LoadFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                  CBaseMgr* manager) {
    major_ = major;
    minor_ = minor;
    std::unique_ptr<d3dx::XFile> file;
    if (d3d::Failed(d3dx::XFileCreate(&file))) {
        Vesk::LogRed("Xファイルインスタンスの作成に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    const struct {
        const std::string& text;
        const char* failure;
    } sets[] = {{d3dx::RetainedModeTemplates(), "D3DRMテンプレートの登録に失敗 [ %s ]"},
                {d3dx::SkinningTemplates(), "D3D8テンプレートの登録に失敗 [ %s ]"}};
    for (const auto& set : sets) {
        if (d3d::HRESULT hr = file->RegisterTemplates(set.text.data(), set.text.size());
            d3d::Failed(hr)) {
            Vesk::LogRed(set.failure, Vesk3D::GetErrorText(hr));
            Vesk::LogLineBreak();
            return false;
        }
    }
    std::unique_ptr<d3dx::XFileEnumObject> objects;
    if (d3d::HRESULT hr = file->CreateEnumObject(data, size, &objects); d3d::Failed(hr)) {
        Vesk::LogRed("列挙オブジェクトの作成に失敗 / ファイルがないか無効な可能性があります [ %s ]",
                     Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        // The reader knows what it refused and where; the result code alone rarely says.
        Vesk::LogRed("  -> %s", file->GetLastError().c_str());
        Vesk::LogLineBreak();
        return false;
    }
    if (model_) model_->Release();
    model_ = new (std::nothrow) CModel(manager);
    if (!model_) {
        LogAllocationFailure();
        return false;
    }
    frameCount_ = meshCount_ = vertexCount_ = 0;
    LoadObjects(*objects);
    reads_.clear();
    // A file without frames or meshes gives a model without a root frame: nothing to walk.
    if (model_->GetRootFrame()) {
        model_->Dump();
        model_->BuildFrameTable(frameCount_);
        model_->BuildMeshTable(meshCount_);
        model_->SetAnimationSets(sets_);
        sets_.Reset();
        model_->BindAnimations();
        LinkBones();
        model_->Animate(0.0f, 0.0f, 1);
        CMatrix identity;
        identity.Identity();
        model_->UpdateMatrix(identity);
    } else {
        model_->SetAnimationSets(sets_);
        sets_.Reset();
    }
    return true;
}

bool CModelLoader::GetModel(CModel** out) {
    if (!model_) return false;
    model_->AddRef();
    *out = model_;
    return true;
}

void CModelLoader::LoadObjects(const d3dx::XFileEnumObject& objects) {
    for (size_t i = 0; i < objects.GetChildren(); ++i) {
        const d3dx::XFileData* data = objects.GetChild(i);
        if (!data) continue;
        const d3dx::Guid& type = data->GetType();
        if (type == d3dx::TID_D3DRMFrame) {
            CFrame* frame = NewFrame();
            if (!frame) continue;
            LoadFrame(*data, frame);
            model_->AddRootFrame(frame);
        } else if (type == d3dx::TID_D3DRMMesh) {
            // A top-level mesh goes to the first root frame; once that holds one, each further
            // mesh gets a root frame of its own beside it, so that a file of several bare
            // meshes keeps them all.
            CFrame* holder = model_->GetRootFrame();
            if (!holder || holder->GetMesh()) {
                holder = NewFrame();
                if (!holder) continue;
                model_->AddRootFrame(holder);
                holder->SetName("FRAME_ROOT");
            }
            LoadMesh(*data, holder);
        } else if (type == d3dx::TID_D3DRMAnimationSet) {
            CAnimationSet* set = new (std::nothrow) CAnimationSet;
            if (!set) {
                LogAllocationFailure();
                continue;
            }
            sets_.InsertTail(set);
            LoadAnimationSet(*data, set);
        }
    }
}

bool CModelLoader::LoadFrame(const d3dx::XFileData& data, CFrame* frame) {
    frame->SetName(NameOf(data, "NO_NAME"));
    ForChildren(data, [&](const d3dx::XFileData& child) {
        const d3dx::Guid& type = child.GetType();
        if (type == d3dx::TID_D3DRMFrameTransformMatrix) {
            LoadTransformMatrix(child, frame);
        } else if (type == d3dx::TID_D3DRMFrame) {
            // The reader bounds how deep objects nest, references followed included.
            CFrame* sub = NewFrame();
            if (!sub) return;
            LoadFrame(child, sub);
            frame->AddFrame(sub);
        } else if (type == d3dx::TID_D3DRMMesh) {
            LoadMesh(child, frame);
        }
    });
    return true;
}

void CModelLoader::LoadTransformMatrix(const d3dx::XFileData& data, CFrame* frame) {
    size_t size = 0;
    const uint8_t* bytes = data.Lock(&size);
    if (size != 64) return;
    float m[16];
    std::memcpy(m, bytes, sizeof m);
    frame->SetTransform(m);
}

bool CModelLoader::LoadMesh(const d3dx::XFileData& data, CFrame* parent) {
    const char* name = NameOf(data, "NO_NAME");
    // A frame holds one mesh: a second one is not read at all.
    if (!parent || parent->GetMesh()) return true;
    ++meshCount_;
    Vesk::LogBlue("<--- メッシュのロード [ %s ]", name);
    Vesk::LogLineBreak();
    MeshRead own;
    const MeshRead& read = ReadMesh(data, &own);
    if (d3d::Failed(read.result)) {
        Vesk::LogRed("メッシュのロードに失敗 [ %s ]", Vesk3D::GetErrorText(read.result));
        Vesk::LogLineBreak();
        return true;
    }
    const uint32_t vertices = read.mesh->GetNumVertices();
    CBaseMesh* mesh = nullptr;
    if (vertexCount_ + uint64_t(vertices) > kMaxVertices) {
        LogAllocationFailure();
    } else if (read.skin->GetNumBones() > kMaxBones) {
        Vesk::LogRed("１つのメッシュに使えるボーン数は %d までです", int(kMaxBones));
        Vesk::LogLineBreak();
    } else if (read.skin->GetNumBones() > 0) {
        mesh = new (std::nothrow) CBoneMesh(major_, minor_);
    } else {
        mesh = new (std::nothrow) CMesh(major_, minor_);
    }
    if (!mesh) return true;
    // Building a mesh optimises its source in place: a reading kept for other frames is built
    // from a copy.
    d3dx::Mesh* source = read.mesh;
    if (&read == &own) {
        source->AddRef();
    } else if (d3d::HRESULT hr =
                   read.mesh->CloneMeshFVF(read.mesh->GetOptions(), read.mesh->GetFVF(), &source);
               d3d::Failed(hr)) {
        Vesk::LogRed("メッシュのコンバートに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        mesh->Release();
        return true;
    }
    vertexCount_ += vertices;
    mesh->SetName(name);
    if (LoadMaterials(mesh, read.materials) && mesh->Create(source, read.skin)) {
        parent->SetMesh(mesh);
        Vesk::LogGreen("Complete --->");
        Vesk::LogLineBreak();
    } else {
        mesh->Release();
    }
    source->Release();
    return true;
}

// A material per record: its colours, and for a textured one the texture's file name on stage
// 0 with the diffuse colour white (the texture gives the colour), as children of the mesh. A
// mesh without materials gets one of the default colours, without which it would draw nothing.
bool CModelLoader::LoadMaterials(CBaseMesh* mesh, const std::vector<d3dx::XMaterial>& materials) {
    if (materials.empty()) {
        CMaterial* material = new (std::nothrow) CMaterial;
        if (!material) {
            LogAllocationFailure();
            return false;
        }
        mesh->AddChild(material);
    }
    for (const d3dx::XMaterial& record : materials) {
        CMaterial* material = new (std::nothrow) CMaterial;
        if (!material) {
            LogAllocationFailure();
            return false;
        }
        d3d::Material colours = record.material;
        if (!record.textureFilename.empty()) {
            material->SetTextureName(0, LastComponent(record.textureFilename.c_str()));
            colours.Diffuse.r = colours.Diffuse.g = colours.Diffuse.b = 1.0f;
        }
        material->SetMaterial(colours);
        mesh->AddChild(material);
    }
    return true;
}

bool CModelLoader::AddNormals(d3dx::Mesh** mesh) {
    d3dx::Mesh* source = *mesh;
    if (source->GetFVF() & d3d::FVF_NORMAL) return true;
    d3dx::Mesh* clone = nullptr;
    if (d3d::HRESULT hr =
            source->CloneMeshFVF(source->GetOptions(), source->GetFVF() | d3d::FVF_NORMAL, &clone);
        d3d::Failed(hr)) {
        Vesk::LogRed("メッシュのコンバートに失敗 [ %s ]", Vesk3D::GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    source->Release();
    *mesh = clone;
    d3dx::ComputeNormals(clone);
    return true;
}

bool CModelLoader::LoadAnimationSet(const d3dx::XFileData& data, CAnimationSet* set) {
    set->SetName(data.GetName().c_str());
    for (size_t i = 0; i < data.GetChildren(); ++i) {
        const d3dx::XFileData* child = data.GetChild(i);
        if (!child || child->GetType() != d3dx::TID_D3DRMAnimation) continue;
        CAnimation* animation = new (std::nothrow) CAnimation;
        if (!animation) {
            LogAllocationFailure();
            return false;
        }
        set->AddChild(animation);
        if (!LoadAnimation(*child, animation, set)) {
            animation->Release();
            return false;
        }
    }
    return true;
}

namespace {

struct Key {
    uint32_t time;
    std::vector<float> values;
};

// The keys of an AnimationKey block: its type and each key's time and values, read only as far
// as the data goes. A block whose keys do not all carry the values of its type is refused; the
// keys of a type we do not animate are read with whatever values they carry (their times still
// count towards the set's length).
bool ReadKeys(const d3dx::XFileData& data, uint32_t* type, std::vector<Key>* keys) {
    size_t size = 0;
    const uint8_t* p = data.Lock(&size);
    size_t at = 0;
    auto u32 = [&](uint32_t* out) {
        if (size - at < 4) return false;
        std::memcpy(out, p + at, 4);
        at += 4;
        return true;
    };
    uint32_t n = 0;
    if (!u32(type) || !u32(&n) || n > (size - at) / 8) return false;
    const uint32_t need = *type == 0 ? 4 : *type == 1 || *type == 2 ? 3 : *type == 4 ? 16 : 0;
    keys->resize(n);
    for (Key& key : *keys) {
        uint32_t count = 0;
        if (!u32(&key.time) || !u32(&count) || (need != 0 && count != need) ||
            count > (size - at) / 4)
            return false;
        key.values.resize(count);
        std::memcpy(key.values.data(), p + at, size_t(count) * 4);
        at += size_t(count) * 4;
    }
    return n > 0;
}

// A curve of the key-frame table through the keys' values of one component.
uint32_t Curve(const std::vector<Key>& keys, const std::vector<float>& values) {
    const uint32_t curve = VeskAnimation::Create(uint32_t(keys.size()));
    if (curve == VeskAnimation::kNone) return curve;
    for (uint32_t k = 0; k < keys.size(); ++k)
        VeskAnimation::SetKey(curve, k, float(keys[k].time), values[k], false, false, 0, 0);
    return curve;
}

}  // namespace

bool CModelLoader::LoadAnimation(const d3dx::XFileData& data, CAnimation* animation,
                                 CAnimationSet* set) {
    uint32_t longest = 0;
    ForChildren(data, [&](const d3dx::XFileData& child) {
        // A key block is known by its template, named or not (exporters name theirs); any
        // other named child is the frame the animation moves, written in braces.
        if (child.GetType() != d3dx::TID_D3DRMAnimationKey) {
            if (!child.GetName().empty()) animation->SetName(child.GetName().c_str());
            return;
        }
        uint32_t type = 0;
        std::vector<Key> keys;
        if (!ReadKeys(child, &type, &keys)) return;
        const size_t n = keys.size();
        for (const Key& key : keys) longest = std::max(longest, key.time);
        if (type > 4 || type == 3) return;
        std::vector<float> index(n), component[3], scale[3];
        for (auto& c : component) c.resize(n);
        for (auto& c : scale) c.resize(n);
        for (size_t k = 0; k < n; ++k) index[k] = float(k);
        // Rotations: n + 1 quaternions, the last repeating the one before.
        std::unique_ptr<float[]> q;
        if (type == 0 || type == 4) {
            q.reset(new (std::nothrow) float[(n + 1) * 4]);
            if (!q) return;
        }
        for (size_t k = 0; k < n; ++k) {
            const std::vector<float>& v = keys[k].values;
            if (type == 0) {
                // The file's (w, x, y, z) turns the other way round from ours.
                const float entry[4] = {-v[1], -v[2], -v[3], v[0]};
                std::copy(entry, entry + 4, &q[k * 4]);
            } else if (type == 1 || type == 2) {
                for (int c = 0; c < 3; ++c) component[c][k] = v[c];
            } else {
                CMatrix m, rotation;
                std::copy(v.begin(), v.end(), m.m);
                CVector3 position, reciprocal;
                m.Decompose(&position, &reciprocal, &rotation);
                component[0][k] = position.x, component[1][k] = position.y;
                component[2][k] = position.z;
                // The scale curves carry the axis lengths, as the frames' own scale does.
                scale[0][k] = 1 / reciprocal.x, scale[1][k] = 1 / reciprocal.y;
                scale[2][k] = 1 / reciprocal.z;
                d3dx::QuaternionRotationMatrix(&q[k * 4], rotation.m);
            }
        }
        if (q) {
            std::copy(&q[(n - 1) * 4], &q[n * 4], &q[n * 4]);
            animation->SetTrack(CAnimation::kRotation, Curve(keys, index));
            animation->SetQuaternions(std::move(q), uint32_t(n + 1));
        }
        if (type == 1) {
            for (int c = 0; c < 3; ++c)
                animation->SetTrack(CAnimation::Track(CAnimation::kScaleX + c),
                                    Curve(keys, component[c]));
        } else if (type == 2 || type == 4) {
            for (int c = 0; c < 3; ++c)
                animation->SetTrack(CAnimation::Track(CAnimation::kPositionX + c),
                                    Curve(keys, component[c]));
        }
        if (type == 4) {
            for (int c = 0; c < 3; ++c)
                animation->SetTrack(CAnimation::Track(CAnimation::kScaleX + c),
                                    Curve(keys, scale[c]));
        }
    });
    // The set lasts as long as its longest animation, whichever was read last.
    set->SetLength(std::max(set->GetLength(), longest));
    return true;
}

void CModelLoader::LinkBones() {
    CBaseMesh* const* meshes = model_->GetMeshTable();
    for (uint32_t i = 0; i < model_->GetMeshCount(); ++i)
        meshes[i]->LinkBones(model_->GetFrameTable(), model_->GetFrameCount());
}

// ---- the manager's creators -------------------------------------------------------------------

namespace {

// The texture pass: every stage name of every material of every mesh is loaded and handed to
// its material. From memory, a name with a drive is taken by its last component, as the
// folders it names are another machine's.
void LoadTextures(CModel* model, VESKFORMAT format, uint32_t colorKey, bool fromMemory) {
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
        CBaseObject* found = nullptr;
        if (!model->GetChildByIndex(m, &LibModel::kBaseMeshKind, &found)) continue;
        CBaseMesh* mesh = static_cast<CBaseMesh*>(found);
        for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
            CBaseObject* object = nullptr;
            if (!mesh->GetChildByIndex(i, &LibModel::kMaterialKind, &object)) continue;
            CMaterial* material = static_cast<CMaterial*>(object);
            for (uint32_t stage = 0; stage < CMaterial::kStages; ++stage) {
                char name[CMaterial::kNameSize] = {};
                material->GetTextureName(stage, name);
                if (!name[0]) continue;
                const char* file = name;
                if (fromMemory) {
                    if (name[1] == ':') file = LastComponent(name);
                    Vesk::Log("　　");
                }
                VTEXTURE texture = VeskTexture::CreateFromFile(file, format, colorKey);
                if (!fromMemory && texture) {
                    Vesk::Log("　MATERIAL [%d] [0x%08X] -> [0x%08X]", int(stage),
                              uint32_t(reinterpret_cast<uintptr_t>(material)),
                              uint32_t(reinterpret_cast<uintptr_t>(texture)));
                    Vesk::LogLineBreak();
                }
                if (fromMemory || texture) material->SetTexture(stage, texture);
                VeskTexture::Release(texture);
            }
            material->Release();
        }
        mesh->Release();
    }
}

template <class Load>
CModel* Create(Load load, VESKFORMAT format, uint32_t colorKey, bool fromMemory) {
    CModelLoader* loader = new (std::nothrow) CModelLoader;
    if (!loader) return nullptr;
    CModel* model = nullptr;
    if (!load(loader) || !loader->GetModel(&model)) {
        loader->Release();
        return nullptr;
    }
    Vesk::Log("} : Load Textures : {");
    Vesk::LogLineBreak();
    LoadTextures(model, format, colorKey, fromMemory);
    Vesk::Log("} : ");
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    loader->Release();
    return model;
}

}  // namespace

CModel* CModelMgr::CreateFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                    VESKFORMAT format, uint32_t colorKey) {
    Vesk::LogBlue("VeskModelEx::CreateFromMemory");
    Vesk::Log(" : {");
    Vesk::LogLineBreak();
    return Create(
        [&](CModelLoader* loader) {
            return loader->LoadFromMemory(data, size, major, minor, this);
        },
        format, colorKey, true);
}

CModel* CModelMgr::CreateFromFile(const char* name, uint16_t major, uint16_t minor,
                                  VESKFORMAT format, uint32_t colorKey) {
    Vesk::LogBlue("VeskModelEx::CreateFromFile");
    Vesk::Log(" : [ %s ] : {", name);
    Vesk::LogLineBreak();
    return Create(
        [&](CModelLoader* loader) { return loader->LoadFromFile(name, major, minor, this); },
        format, colorKey, false);
}
