// The DirectX X-file reader: templates and data objects in the text and the binary form
// (plain or compressed, 32- or 64-bit floats). A file is read whole into a tree of data objects;
// each object's members are packed as the X-file interfaces lay them out when an object is locked.
// The reader never trusts a count or a size before the data that holds it, refuses references
// that form a cycle or that would make the tree explode when followed, and reports every fault
// as a failed result with a text that names the byte offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/d3d_result.h"

namespace d3dx {

// The result codes of the X-file interfaces.
inline constexpr d3d::HRESULT D3DXFERR_BADOBJECT = static_cast<d3d::HRESULT>(0x88760384u);
inline constexpr d3d::HRESULT D3DXFERR_BADVALUE = static_cast<d3d::HRESULT>(0x88760385u);
inline constexpr d3d::HRESULT D3DXFERR_BADTYPE = static_cast<d3d::HRESULT>(0x88760386u);
inline constexpr d3d::HRESULT D3DXFERR_NOTFOUND = static_cast<d3d::HRESULT>(0x88760387u);
inline constexpr d3d::HRESULT D3DXFERR_BADFILETYPE = static_cast<d3d::HRESULT>(0x8876038Cu);
inline constexpr d3d::HRESULT D3DXFERR_BADFILEVERSION = static_cast<d3d::HRESULT>(0x8876038Du);
inline constexpr d3d::HRESULT D3DXFERR_BADFILEFLOATSIZE = static_cast<d3d::HRESULT>(0x8876038Eu);
inline constexpr d3d::HRESULT D3DXFERR_BADFILE = static_cast<d3d::HRESULT>(0x8876038Fu);
inline constexpr d3d::HRESULT D3DXFERR_PARSEERROR = static_cast<d3d::HRESULT>(0x88760390u);
inline constexpr d3d::HRESULT D3DXFERR_BADARRAYSIZE = static_cast<d3d::HRESULT>(0x88760391u);
inline constexpr d3d::HRESULT D3DXFERR_BADDATAREFERENCE = static_cast<d3d::HRESULT>(0x88760392u);

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const Guid& other) const = default;
};

// The templates every X file may use without declaring them: the retained-mode set (frames,
// meshes, materials, animations) and the skinning set.
extern const Guid TID_D3DRMFrame;
extern const Guid TID_D3DRMFrameTransformMatrix;
extern const Guid TID_D3DRMMesh;
extern const Guid TID_D3DRMMeshNormals;
extern const Guid TID_D3DRMMeshTextureCoords;
extern const Guid TID_D3DRMMeshVertexColors;
extern const Guid TID_D3DRMMeshMaterialList;
extern const Guid TID_D3DRMMaterial;
extern const Guid TID_D3DRMTextureFilename;
extern const Guid TID_D3DRMAnimationSet;
extern const Guid TID_D3DRMAnimation;
extern const Guid TID_D3DRMAnimationKey;
extern const Guid DXFILEOBJ_XSkinMeshHeader;
extern const Guid DXFILEOBJ_VertexDuplicationIndices;
extern const Guid DXFILEOBJ_SkinWeights;

// The templates every X file may use, in the text form with its header: the retained-mode set
// and the skinning set. Every reader knows both from its start.
const std::string& RetainedModeTemplates();
const std::string& SkinningTemplates();

// The primitive member types, and a member whose type is another template.
enum class XType : uint8_t {
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Sword,
    Sdword,
    String,
    Template
};

struct XMember {
    XType type = XType::Dword;
    std::string typeName;  // the template of a Template member
    std::string name;
    // An array's dimensions: a fixed size, or the name of an earlier integer member.
    struct Dimension {
        uint32_t size = 0;
        std::string member;
    };
    std::vector<Dimension> dimensions;  // empty for a single value
};

struct XTemplate {
    std::string name;
    Guid guid;
    std::vector<XMember> members;
};

// One data object. Its members are packed in member order: WORD and SWORD 2 bytes, DWORD,
// SDWORD and FLOAT 4, DOUBLE 8, CHAR and UCHAR 1, a string 4 bytes holding its index in
// GetString (so no pointer is ever stored in the data). A child is a nested object or a reference
// to a named object elsewhere in the file; a reference that names nothing stays a reference with
// only its name.
class XFileData {
  public:
    const Guid& GetType() const { return type_; }
    const std::string& GetTemplateName() const { return templateName_; }
    const std::string& GetName() const { return name_; }
    bool IsReference() const { return reference_; }
    // Whether a reference elsewhere in the file names this object (so a walk may meet it again).
    bool IsReferenced() const { return referenced_; }
    // The packed members.
    const uint8_t* Lock(size_t* size) const {
        *size = data_.size();
        return data_.data();
    }
    size_t GetDataSize() const { return data_.size(); }
    // The string of a string member, by the index stored in the data; empty when out of range.
    const std::string& GetString(uint32_t index) const;
    size_t GetChildren() const { return children_.size(); }
    // A child: the nested object, or the object a reference names (IsReference true on the
    // returned view only for a reference that names nothing).
    const XFileData* GetChild(size_t index) const;

  private:
    friend class XFileParser;
    Guid type_;
    std::string templateName_;
    std::string name_;
    bool reference_ = false;
    bool referenced_ = false;
    std::vector<uint8_t> data_;
    std::vector<std::string> strings_;
    struct Child {
        std::unique_ptr<XFileData> object;  // a nested object, or the stub of a reference
        const XFileData* target = nullptr;  // what a reference names, once resolved
    };
    std::vector<Child> children_;
};

// The top-level data objects of one file.
class XFileEnumObject {
  public:
    size_t GetChildren() const { return objects_.size(); }
    const XFileData* GetChild(size_t index) const {
        return index < objects_.size() ? objects_[index].get() : nullptr;
    }

  private:
    friend class XFileParser;
    std::vector<std::unique_ptr<XFileData>> objects_;
};

// The reader: a template registry (the standard templates are always known) and the creation of
// enumeration objects from a file's bytes.
class XFile {
  public:
    // Limits that keep a hostile file from exhausting the machine.
    static constexpr uint32_t kMaxDepth = 256;                 // nesting of objects and templates
    static constexpr uint32_t kMaxObjects = 1u << 18;          // objects a file holds, as read
    static constexpr uint64_t kMaxExpandedObjects = 1u << 20;  // objects met following references
    // A compressed file, inflated: the inflated bytes and the tree read from them stay well
    // within the memory a file may cost.
    static constexpr uint32_t kMaxInflatedSize = 32u << 20;

    XFile();
    // Registers the templates of an X file's bytes (its data objects are ignored). A template of
    // a name already known keeps its first declaration, as the templates a file declares for
    // itself (the same for every file) are.
    d3d::HRESULT RegisterTemplates(const void* data, size_t size);
    // Reads a whole file; *out receives the objects only on success.
    d3d::HRESULT CreateEnumObject(const void* data, size_t size,
                                  std::unique_ptr<XFileEnumObject>* out);
    // What the last failure was, with its byte offset.
    const std::string& GetLastError() const { return error_; }
    const XTemplate* FindTemplate(const std::string& name) const;

  private:
    friend class XFileParser;
    explicit XFile(std::nullptr_t) {}  // without templates
    std::map<std::string, XTemplate> templates_;
    std::string error_;
};

// A new reader; E_OUTOFMEMORY when none can be made.
d3d::HRESULT XFileCreate(std::unique_ptr<XFile>* out);

}  // namespace d3dx
