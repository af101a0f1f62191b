// Hostile X files made on the fly, each small on disk and each built to exhaust a reader that
// believes what it reads: a flood of objects, a flood of vertices, skin weights on a vertex split
// many ways, one mesh referenced by many frames, and a valid file padded with spaces.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/support/xfile_writer.h"

namespace hostile {

using xfixture::Put16;
using xfixture::Put32;
using xfixture::PutName;

// The binary form's integer and float lists, and an object's opening and closing.
inline void PutInts(std::string* out, std::initializer_list<uint32_t> values) {
    Put16(out, 6);
    Put32(out, uint32_t(values.size()));
    for (uint32_t v : values) Put32(out, v);
}
inline void PutFloat(std::string* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, bits);
}
inline void PutFloats(std::string* out, uint32_t count, float value) {
    Put16(out, 7);
    Put32(out, count);
    for (uint32_t i = 0; i < count; ++i) PutFloat(out, value);
}
inline void Open(std::string* out, const std::string& type, const std::string& name = "") {
    PutName(out, type);
    if (!name.empty()) PutName(out, name);
    Put16(out, 10);
}
inline void Close(std::string* out) {
    Put16(out, 11);
}

// A compressed text file of `frames` empty top-level frames, 7 bytes each once inflated.
inline std::string FrameFlood(uint32_t frames) {
    std::string plain = "xof 0303txt 0032\n";
    plain.reserve(plain.size() + size_t(frames) * 7);
    for (uint32_t i = 0; i < frames; ++i) plain += "Frame{}";
    return xfixture::Compress(plain);
}

// A binary mesh of `vertices` vertices, all at the origin, and one triangle; compressed when
// asked (the vertices then cost next to nothing on disk).
inline std::string VertexFlood(uint32_t vertices, bool compressed = true) {
    std::string plain = "xof 0303bin 0032";
    plain.reserve(size_t(vertices) * 12 + 64);
    Open(&plain, "Mesh", "Flood");
    PutInts(&plain, {vertices});
    PutFloats(&plain, vertices * 3, 0.0f);
    PutInts(&plain, {1, 3, 0, 1, 2});
    Close(&plain);
    return compressed ? xfixture::Compress(plain) : plain;
}

// A frame "Bone" holding a binary mesh of three vertices in `faces` triangles, each triangle with
// a normal of its own (so every vertex is split once a face), and one bone that names vertex 0
// `entries` times.
inline std::string SkinOnSplitVertex(uint32_t entries, uint32_t faces) {
    std::string out = "xof 0303bin 0032";
    Open(&out, "Frame", "Bone");
    Open(&out, "Mesh", "Skin");
    PutInts(&out, {3});
    Put16(&out, 7);
    Put32(&out, 9);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) PutFloat(&out, f);
    Put16(&out, 6);
    Put32(&out, 1 + faces * 4);
    Put32(&out, faces);
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t v : {3u, 0u, 1u, 2u}) Put32(&out, v);
    }
    Open(&out, "MeshNormals");
    PutInts(&out, {faces});
    PutFloats(&out, faces * 3, 0.0f);
    Put16(&out, 6);
    Put32(&out, 1 + faces * 4);
    Put32(&out, faces);
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t v : {3u, f, f, f}) Put32(&out, v);
    }
    Close(&out);
    Open(&out, "SkinWeights");
    Put16(&out, 2);
    Put32(&out, 4);
    out += "Bone";
    Put16(&out, 20);
    Put16(&out, 6);
    Put32(&out, 1 + entries);
    Put32(&out, entries);
    for (uint32_t i = 0; i < entries; ++i) Put32(&out, 0);
    PutFloats(&out, entries, 1.0f);
    Put16(&out, 7);
    Put32(&out, 16);
    for (int i = 0; i < 16; ++i) PutFloat(&out, i % 5 == 0 ? 1.0f : 0.0f);  // identity
    Close(&out);
    Close(&out);
    Close(&out);
    return out;
}

// A binary frame "Root" holding a mesh "Shared" of `triangles` triangles, each of three vertices
// of its own, then `frames` child frames that each hold the mesh by a reference.
inline std::string SharedMesh(uint32_t triangles, uint32_t frames) {
    std::string out = "xof 0303bin 0032";
    Open(&out, "Frame", "Root");
    Open(&out, "Mesh", "Shared");
    PutInts(&out, {triangles * 3});
    PutFloats(&out, triangles * 9, 0.0f);
    Put16(&out, 6);
    Put32(&out, 1 + triangles * 4);
    Put32(&out, triangles);
    for (uint32_t t = 0; t < triangles; ++t) {
        for (uint32_t v : {3u, 3 * t, 3 * t + 1, 3 * t + 2}) Put32(&out, v);
    }
    Close(&out);
    for (uint32_t f = 0; f < frames; ++f) {
        Open(&out, "Frame");
        Put16(&out, 10);
        PutName(&out, "Shared");
        Put16(&out, 11);
        Close(&out);
    }
    Close(&out);
    return out;
}

// The fixture cube in the text form followed by `spaces` spaces, compressed.
inline std::string TrailingSpaces(size_t spaces) {
    std::string plain = xfixture::Text(xfixture::Cube());
    plain.append(spaces, ' ');
    return xfixture::Compress(plain);
}

}  // namespace hostile
