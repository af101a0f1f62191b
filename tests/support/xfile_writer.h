// Test fixtures: X files written by our own code, in the text and the binary form from one
// description, plain or compressed, and the models the tests load (a cube, a two-bone arm with
// skin weights and an animation set with rotation, scale and position keys).
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xfixture {

struct Value {
    enum Kind { kInt, kFloat, kString } kind;
    uint32_t i = 0;
    float f = 0;
    std::string s;
};

// A data object, or (with reference set) a reference child { name }.
struct Object {
    std::string type;
    std::string name;
    std::vector<Value> values;
    std::vector<Object> children;
    std::string reference;

    Object& Int(uint32_t v) {
        values.push_back({Value::kInt, v, 0, {}});
        return *this;
    }
    Object& Float(float v) {
        values.push_back({Value::kFloat, 0, v, {}});
        return *this;
    }
    Object& Floats(std::initializer_list<float> vs) {
        for (float v : vs) Float(v);
        return *this;
    }
    Object& String(const std::string& v) {
        values.push_back({Value::kString, 0, 0, v});
        return *this;
    }
    Object& Child(Object o) {
        children.push_back(std::move(o));
        return *this;
    }
};

inline Object Make(const std::string& type, const std::string& name = "") {
    Object o;
    o.type = type;
    o.name = name;
    return o;
}
inline Object Reference(const std::string& name) {
    Object o;
    o.reference = name;
    return o;
}

// ---- the text form ----
inline void WriteText(const Object& o, std::string* out, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    if (!o.reference.empty()) {
        *out += pad + "{ " + o.reference + " }\n";
        return;
    }
    *out += pad + o.type + (o.name.empty() ? "" : " " + o.name) + " {\n" + pad + " ";
    for (const Value& v : o.values) {
        if (v.kind == Value::kInt) {
            *out += std::to_string(v.i);
        } else if (v.kind == Value::kFloat) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.9g", double(v.f));
            *out += buffer;
        } else {
            *out += "\"" + v.s + "\"";
        }
        *out += ";";
    }
    *out += "\n";
    for (const Object& c : o.children) WriteText(c, out, depth + 1);
    *out += pad + "}\n";
}

inline std::string Text(const std::vector<Object>& objects) {
    std::string out = "xof 0303txt 0032\n// written by the test fixtures\n";
    for (const Object& o : objects) WriteText(o, &out, 0);
    return out;
}

// ---- the binary form ----
inline void Put16(std::string* out, uint16_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char(v >> 8));
}
inline void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}
inline void PutName(std::string* out, const std::string& name) {
    Put16(out, 1);
    Put32(out, uint32_t(name.size()));
    *out += name;
}

inline void WriteBinary(const Object& o, std::string* out) {
    if (!o.reference.empty()) {
        Put16(out, 10);
        PutName(out, o.reference);
        Put16(out, 11);
        return;
    }
    PutName(out, o.type);
    if (!o.name.empty()) PutName(out, o.name);
    Put16(out, 10);
    // Runs of integers and of floats become one list each.
    for (size_t i = 0; i < o.values.size();) {
        const Value& v = o.values[i];
        if (v.kind == Value::kString) {
            Put16(out, 2);
            Put32(out, uint32_t(v.s.size()));
            *out += v.s;
            Put16(out, 20);
            ++i;
            continue;
        }
        size_t end = i;
        while (end < o.values.size() && o.values[end].kind == v.kind) ++end;
        Put16(out, v.kind == Value::kInt ? 6 : 7);
        Put32(out, uint32_t(end - i));
        for (; i < end; ++i) {
            uint32_t bits = o.values[i].i;
            if (v.kind == Value::kFloat) std::memcpy(&bits, &o.values[i].f, 4);
            Put32(out, bits);
        }
    }
    for (const Object& c : o.children) WriteBinary(c, out);
    Put16(out, 11);
}

inline std::string Binary(const std::vector<Object>& objects) {
    std::string out = "xof 0303bin 0032";
    for (const Object& o : objects) WriteBinary(o, &out);
    return out;
}

// ---- the compressed forms ----
// A plain file compressed: its header with "tzip" or "bzip", the whole inflated size (header
// included), then blocks of at most `block` bytes, each its inflated and stored size, "CK" and
// raw deflate data that may refer back into the 32 KiB before it.
inline std::string Compress(const std::string& plain, size_t block = 32768) {
    std::string out = plain.substr(0, 16);
    out.replace(8, 4, plain.compare(8, 3, "txt") == 0 ? "tzip" : "bzip");
    Put32(&out, uint32_t(plain.size()));
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (size_t at = 16; at < plain.size(); at += block) {
        const size_t n = std::min(block, plain.size() - at);
        deflateReset(&z);
        const size_t history = std::min<size_t>(at - 16, 32768);
        if (history)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(plain.data() + at - history),
                                 uInt(history));
        std::string packed(deflateBound(&z, uLong(n)), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + at));
        z.avail_in = uInt(n);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(packed.size() - z.avail_out);
        Put16(&out, uint16_t(n));
        Put16(&out, uint16_t(packed.size() + 2));
        out += "CK" + packed;
    }
    deflateEnd(&z);
    return out;
}
inline std::string CompressedText(const std::vector<Object>& objects) {
    return Compress(Text(objects));
}
inline std::string CompressedBinary(const std::vector<Object>& objects) {
    return Compress(Binary(objects));
}

// ---- building blocks ----
inline Object Matrix(const float m[16]) {
    Object o = Make("FrameTransformMatrix");
    for (int i = 0; i < 16; ++i) o.Float(m[i]);
    return o;
}
inline Object Translation(float x, float y, float z) {
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return Matrix(m);
}

inline Object MaterialObject(const std::string& name, float r, float g, float b, float a,
                             const std::string& texture = "") {
    Object m = Make("Material", name);
    m.Floats({r, g, b, a, 8.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f});
    if (!texture.empty()) m.Child(Make("TextureFilename").String(texture));
    return m;
}

// A mesh of the given vertices and polygons (each polygon's corners).
inline Object MeshObject(const std::string& name, const std::vector<std::vector<float>>& vertices,
                         const std::vector<std::vector<uint32_t>>& faces) {
    Object m = Make("Mesh", name);
    m.Int(uint32_t(vertices.size()));
    for (const auto& v : vertices) m.Floats({v[0], v[1], v[2]});
    m.Int(uint32_t(faces.size()));
    for (const auto& f : faces) {
        m.Int(uint32_t(f.size()));
        for (uint32_t i : f) m.Int(i);
    }
    return m;
}

// A unit cube from -1 to 1: six quads (twelve triangles once cut), a normal a side (so each
// corner is split three ways), texture coordinates, and two materials (the top and bottom
// textured and red, the sides green).
inline Object CubeMesh() {
    const std::vector<std::vector<float>> v = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<std::vector<uint32_t>> f = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                  {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    Object mesh = MeshObject("CubeMesh", v, f);
    Object normals = Make("MeshNormals");
    normals.Int(6).Floats({0, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0});
    normals.Int(6);
    for (uint32_t i = 0; i < 6; ++i) normals.Int(4).Int(i).Int(i).Int(i).Int(i);
    mesh.Child(normals);
    Object uv = Make("MeshTextureCoords");
    uv.Int(8);
    for (int i = 0; i < 8; ++i) uv.Floats({float(i & 1), float((i >> 1) & 1)});
    mesh.Child(uv);
    Object list = Make("MeshMaterialList");
    list.Int(2).Int(6).Int(1).Int(1).Int(0).Int(0).Int(0).Int(0);
    list.Child(MaterialObject("Green", 0.0f, 1.0f, 0.0f, 1.0f));
    list.Child(Reference("Red"));
    mesh.Child(list);
    return mesh;
}

inline std::vector<Object> Cube() {
    Object root = Make("Frame", "Root");
    root.Child(Translation(0, 0, 5));
    root.Child(CubeMesh());
    return {MaterialObject("Red", 1.0f, 0.0f, 0.0f, 0.5f, "C:\\art\\maps\\brick.png"), root};
}

// A two-bone arm along x: a box of 8 vertices from x = 0 to 2 whose vertices at x = 0 follow the
// upper arm alone, those at x = 2 the forearm alone; the forearm's frame sits at x = 1 below
// the upper arm's. The middle ring at x = 1 (vertices 8 to 11) is shared half and half.
inline Object ArmMesh() {
    std::vector<std::vector<float>> v;
    for (float x : {0.0f, 2.0f, 1.0f}) {
        v.push_back({x, -0.5f, -0.5f});
        v.push_back({x, 0.5f, -0.5f});
        v.push_back({x, 0.5f, 0.5f});
        v.push_back({x, -0.5f, 0.5f});
    }
    // Two boxes: 0..3 with 8..11, and 8..11 with 4..7 (sides only).
    std::vector<std::vector<uint32_t>> f;
    for (uint32_t a : {0u, 8u}) {
        const uint32_t b = a == 0 ? 8 : 4;
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t k1 = (k + 1) % 4;
            f.push_back({a + k, a + k1, b + k1, b + k});
        }
    }
    Object mesh = MeshObject("ArmMesh", v, f);
    Object list = Make("MeshMaterialList");
    list.Int(1).Int(1).Int(0);
    list.Child(MaterialObject("Skin", 1.0f, 0.8f, 0.6f, 1.0f));
    mesh.Child(list);
    Object header = Make("XSkinMeshHeader");
    header.Int(2).Int(4).Int(2);
    mesh.Child(header);
    // Offsets: the inverse of each bone's rest world transform.
    Object upper = Make("SkinWeights");
    upper.String("Upper").Int(8);
    for (uint32_t i : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) upper.Int(i);
    upper.Floats({1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f});
    upper.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    mesh.Child(upper);
    Object fore = Make("SkinWeights");
    fore.String("Fore").Int(8);
    for (uint32_t i : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) fore.Int(i);
    fore.Floats({1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f});
    fore.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1});
    mesh.Child(fore);
    return mesh;
}

// An animation key block: type, then (time, values) per key.
inline Object Keys(uint32_t type,
                   const std::vector<std::pair<uint32_t, std::vector<float>>>& keys) {
    Object k = Make("AnimationKey");
    k.Int(type).Int(uint32_t(keys.size()));
    for (const auto& [time, values] : keys) {
        k.Int(time).Int(uint32_t(values.size()));
        for (float f : values) k.Float(f);
    }
    return k;
}

// The forearm turns a quarter turn about z between times 0 and 10 (keys w, x, y, z), the upper
// arm moves from x 0 to x 4 between 0 and 20 and grows from scale 1 to 3 between 0 and 20.
inline Object ArmAnimation() {
    const float h = 0.70710678f;
    Object fore = Make("Animation", "ForeAnim");
    fore.Child(Reference("Fore"));
    fore.Child(Keys(0, {{0, {1, 0, 0, 0}}, {10, {h, 0, 0, h}}}));
    Object upper = Make("Animation", "UpperAnim");
    upper.Child(Reference("Upper"));
    upper.Child(Keys(2, {{0, {0, 0, 0}}, {20, {4, 0, 0}}}));
    upper.Child(Keys(1, {{0, {1, 1, 1}}, {20, {3, 3, 3}}}));
    Object set = Make("AnimationSet", "Bend");
    set.Child(fore);
    set.Child(upper);
    return set;
}

inline std::vector<Object> Arm() {
    Object root = Make("Frame", "ArmRoot");
    Object upper = Make("Frame", "Upper");
    upper.Child(Translation(0, 0, 0));
    Object fore = Make("Frame", "Fore");
    fore.Child(Translation(1, 0, 0));
    upper.Child(fore);
    root.Child(upper);
    root.Child(ArmMesh());
    return {root, ArmAnimation()};
}

// The arm as exporters often write a skinned character: the mesh in a frame of its own and the
// skeleton beside it as a second top-level frame, then the animation set.
inline std::vector<Object> SplitArm() {
    Object body = Make("Frame", "Body");
    body.Child(ArmMesh());
    Object skeleton = Make("Frame", "ArmRoot");
    Object upper = Make("Frame", "Upper");
    upper.Child(Translation(0, 0, 0));
    Object fore = Make("Frame", "Fore");
    fore.Child(Translation(1, 0, 0));
    upper.Child(fore);
    skeleton.Child(upper);
    return {body, skeleton, ArmAnimation()};
}

// A square of one colour facing the eye from z, from (x0, y0) to (x1, y1).
inline Object Square(const std::string& name, float x0, float y0, float x1, float y1, float z,
                     float r, float g, float b) {
    Object mesh =
        MeshObject(name, {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}}, {{0, 1, 2, 3}});
    Object list = Make("MeshMaterialList");
    list.Int(1).Int(1).Int(0);
    list.Child(MaterialObject("", r, g, b, 1.0f));
    mesh.Child(list);
    return mesh;
}

}  // namespace xfixture
