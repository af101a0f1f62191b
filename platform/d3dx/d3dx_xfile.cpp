// The X-file reader: one tokenizer for each form (text, binary) and one parser over both, for
// template declarations and data objects alike.
#include "platform/d3dx/d3dx_xfile.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/d3dx/d3dx_test_hooks.h"

namespace d3dx {

// Reads X files, text or binary, plain or compressed, into a tree of data objects, and collects
// the templates that describe their layout. The parser checks the header, inflates the file if
// needed, then pulls tokens from a lexer that gives both forms the same codes. A template must be
// known before an object that uses it, since its members decide how the object's values are read
// and packed. Once the objects are read, references are linked by name and the expanded tree is
// measured. Failures travel up as false or null, while the first status and message are kept in
// the parser.
const Guid TID_D3DRMFrame = {
    0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const Guid TID_D3DRMFrameTransformMatrix = {
    0xF6F23F41, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMMesh = {
    0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const Guid TID_D3DRMMeshNormals = {
    0xF6F23F43, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMMeshTextureCoords = {
    0xF6F23F40, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMMeshVertexColors = {
    0x1630B821, 0x7842, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMMeshMaterialList = {
    0xF6F23F42, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMMaterial = {
    0x3D82AB4D, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const Guid TID_D3DRMTextureFilename = {
    0xA42790E1, 0x7810, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid TID_D3DRMAnimationSet = {
    0x3D82AB50, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const Guid TID_D3DRMAnimation = {
    0x3D82AB4F, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const Guid TID_D3DRMAnimationKey = {
    0x10DD46A8, 0x775B, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const Guid DXFILEOBJ_XSkinMeshHeader = {
    0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2}};
const Guid DXFILEOBJ_VertexDuplicationIndices = {
    0xB8D65549, 0xD7C9, 0x4995, {0x89, 0xCF, 0x53, 0xA9, 0xA8, 0xB0, 0x31, 0xE3}};
const Guid DXFILEOBJ_SkinWeights = {
    0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};

// Written as an X file with its own header, so the ordinary parser registers it. An object finds
// its template by name and takes over the GUID given here; the Mesh GUID, for example, has the
// same value as TID_D3DRMMesh.
const std::string& RetainedModeTemplates() {
    static const std::string text =
        "xof 0303txt 0032\n"
        "template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD "
        "flags; }\n"
        "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
        "template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }\n"
        "template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }\n"
        "template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT "
        "blue; FLOAT alpha; }\n"
        "template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT "
        "blue; }\n"
        "template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA "
        "indexColor; }\n"
        "template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }\n"
        "template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }\n"
        "template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }\n"
        "template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }\n"
        "template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT "
        "power; "
        "ColorRGB specularColor; ColorRGB emissiveColor; [...] }\n"
        "template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices; "
        "array DWORD faceVertexIndices[nFaceVertexIndices]; }\n"
        "template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3> DWORD nFaceWrapValues; "
        "array Boolean2d faceWrapValues[nFaceWrapValues]; }\n"
        "template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords; "
        "array Coords2d textureCoords[nTextureCoords]; }\n"
        "template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; "
        "DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material "
        "<3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }\n"
        "template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; "
        "array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace "
        "faceNormals[nFaceNormals]; }\n"
        "template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors; "
        "array IndexedColor vertexColors[nVertexColors]; }\n"
        "template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; "
        "array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }\n"
        "template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 "
        "frameMatrix; }\n"
        "template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }\n"
        "template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT "
        "values[nValues]; }\n"
        "template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys "
        "tfkeys; }\n"
        "template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD "
        "nKeys; "
        "array TimedFloatKeys keys[nKeys]; }\n"
        "template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; "
        "DWORD positionquality; }\n"
        "template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }\n"
        "template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation "
        "<3D82AB4F-62DA-11cf-AB39-0020AF71E433>] }\n"
        "template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD "
        "AnimTicksPerSecond; }\n";
    return text;
}

// The skinning set, one declaration a line.
const std::string& SkinningTemplates() {
    // Needs a header of its own, because it is registered by a separate call. SkinWeights uses
    // Matrix4x4 from the other set; that name is looked up only when an object is read.
    static const std::string text =
        "xof 0303txt 0032\n"
        "template XSkinMeshHeader { <3cf169ce-ff7c-44ab-93c0-f78f62d172e2> WORD "
        "nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }\n"
        "template VertexDuplicationIndices { <b8d65549-d7c9-4995-89cf-53a9a8b031e3> DWORD "
        "nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }\n"
        "template SkinWeights { <6f0d123b-bad2-4167-a0d0-80224f25fabb> STRING transformNodeName; "
        "DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; "
        "Matrix4x4 matrixOffset; }\n";
    return text;
}

// The index is the 4-byte number that Value stored in the object's data in place of the text. An
// index out of range gives an empty string that lives as long as the program, so the returned
// reference stays valid.
const std::string& XFileData::GetString(uint32_t index) const {
    static const std::string empty;
    return index < strings_.size() ? strings_[index] : empty;
}

// A resolved reference yields the object it names, so callers walk through it as through a child
// written in place. An unresolved one yields its stub, which has no data and no children. The
// pointer is not owned by the caller; an index past the end gives null.
const XFileData* XFileData::GetChild(size_t index) const {
    if (index >= children_.size()) return nullptr;
    const Child& child = children_[index];
    return child.target ? child.target : child.object.get();
}

namespace {

// Token codes: the binary form's own, which the text tokenizer also produces.
enum Tok : uint16_t {
    // Made by the lexer at the end of the data. A 0 read from a binary file is refused as an
    // unknown token, so it cannot pass for the end.
    kEnd = 0,
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kOParen = 12,
    kCParen = 13,
    kOBracket = 14,
    kCBracket = 15,
    kOAngle = 16,
    kCAngle = 17,
    kDot = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kWord = 40,
    kDword = 41,
    kFloat = 42,
    kDouble = 43,
    kChar = 44,
    kUchar = 45,
    kSword = 46,
    kSdword = 47,
    kVoid = 48,
    kLpstr = 49,
    kUnicode = 50,
    kCstring = 51,
    kArray = 52,
    kNumber = 100,  // text only: a number with a fraction or an exponent
    kBad = 0xFFFF,
};

// Which fields are filled depends on kind. Binary lists are not copied: the token records where
// the elements lie and how many there are, and the parser reads them from the file's bytes as its
// members ask for them.
struct Token {
    uint16_t kind = kEnd;
    std::string text;     // a name or a string
    int64_t integer = 0;  // an integer (the text form may be negative)
    double number = 0;    // an integer or a number
    Guid guid;
    size_t listOffset = 0;  // a binary list: where its elements start
    uint32_t listCount = 0;
    size_t offset = 0;  // where the token starts, for messages
};

// Put together from bytes, so the file's little-endian order and unaligned positions work on any
// machine.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Folds ASCII letters only, independent of the locale.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
bool ParseGuidText(const std::string& s, Guid* out) {
    // With the length and the four dashes fixed, 32 characters remain for 16 pairs of digits, so
    // reading s[at + 1] below stays inside the string.
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    uint8_t bytes[16];
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) ++at;
        int hi = HexValue(s[at]), lo = HexValue(s[at + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi << 4 | lo);
        at += 2;
    }
    // The text shows the first three fields with the high byte first: "3D82AB43-62DA-..." gives
    // data1 0x3D82AB43 and data2 0x62DA. The binary form stores those same fields low byte first,
    // which is why NextBinary reads them with ReadU32 and ReadU16. The last 8 bytes are in plain
    // order in both.
    out->data1 =
        uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    out->data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->data4, bytes + 8, 8);
    return true;
}

// Holds a reading position in bytes it does not own; they must outlive it. at_ does not pass
// size_, so Remaining does not wrap, and the length checks rely on that.
class Lexer {
  public:
    Lexer(const uint8_t* data, size_t size, size_t start, bool binary, bool doubles)
        : data_(data), size_(size), at_(start), binary_(binary), doubles_(doubles) {}

    size_t Offset() const { return at_; }
    size_t Remaining() const { return size_ - at_; }
    bool Binary() const { return binary_; }
    size_t FloatSize() const { return doubles_ ? 8 : 4; }
    const uint8_t* Data() const { return data_; }

    // The next token; kBad with *error set on a malformed one.
    Token Next(std::string* error) { return binary_ ? NextBinary(error) : NextText(error); }

  private:
    // The offset is the reading position at the time of the error. In the binary form this may lie
    // past the token's code, at the part that is cut off.
    Token Bad(std::string* error, const char* what) {
        *error = what;
        Token t;
        t.kind = kBad;
        t.offset = at_;
        return t;
    }

    Token NextBinary(std::string* error) {
        Token t;
        t.offset = at_;
        // The end is clean only between tokens; a single byte left over is an error.
        if (at_ == size_) return t;
        if (Remaining() < 2) return Bad(error, "a token is cut off");
        t.kind = ReadU16(data_ + at_);
        at_ += 2;
        switch (t.kind) {
            case kName:
            case kString: {
                if (Remaining() < 4) return Bad(error, "a name's length is cut off");
                uint32_t n = ReadU32(data_ + at_);
                at_ += 4;
                // Checked against the bytes left before anything is copied, so a huge stated
                // length cannot cause a huge allocation.
                if (n > Remaining()) return Bad(error, "a name is longer than the file");
                t.text.assign(reinterpret_cast<const char*>(data_ + at_), n);
                at_ += n;
                // A binary string carries its own separator, a comma or semicolon code, which is
                // consumed here as part of the token.
                if (t.kind == kString) {
                    if (Remaining() < 2) return Bad(error, "a string's end is cut off");
                    uint16_t end = ReadU16(data_ + at_);
                    at_ += 2;
                    if (end != kComma && end != kSemicolon)
                        return Bad(error, "a string without its end");
                }
                return t;
            }
            case kInteger:
                if (Remaining() < 4) return Bad(error, "an integer is cut off");
                // Unsigned in the binary form: FF FF FF FF gives 4294967295, not -1.
                t.integer = ReadU32(data_ + at_);
                t.number = double(t.integer);
                at_ += 4;
                return t;
            case kGuid:
                if (Remaining() < 16) return Bad(error, "a GUID is cut off");
                t.guid.data1 = ReadU32(data_ + at_);
                t.guid.data2 = ReadU16(data_ + at_ + 4);
                t.guid.data3 = ReadU16(data_ + at_ + 6);
                std::memcpy(t.guid.data4, data_ + at_ + 8, 8);
                at_ += 16;
                return t;
            case kIntList:
            case kFloatList: {
                if (Remaining() < 4) return Bad(error, "a list's count is cut off");
                uint32_t n = ReadU32(data_ + at_);
                at_ += 4;
                // Computed in 64 bits, because a 32-bit count times 4 or 8 could wrap and slip
                // past the check below.
                const uint64_t bytes = uint64_t(n) * (t.kind == kIntList ? 4 : FloatSize());
                if (bytes > Remaining()) return Bad(error, "a list is longer than the file");
                t.listOffset = at_;
                t.listCount = n;
                at_ += size_t(bytes);
                return t;
            }
            default:
                // These codes stand alone with no data after them. Codes outside the ranges,
                // including the text-only kNumber, are refused.
                if ((t.kind >= kOBrace && t.kind <= kSemicolon) || t.kind == kTemplate ||
                    (t.kind >= kWord && t.kind <= kArray)) {
                    return t;
                }
                // Steps back over the code, so the message points at the unknown token itself.
                at_ -= 2;
                return Bad(error, "an unknown token");
        }
    }

    Token NextText(std::string* error) {
        for (;;) {
            while (at_ < size_ && (data_[at_] == ' ' || data_[at_] == '\t' || data_[at_] == '\r' ||
                                   data_[at_] == '\n')) {
                ++at_;
            }
            // A comment runs to the end of its line. The outer loop then starts again, since
            // blanks or another comment may follow.
            if (at_ < size_ && (data_[at_] == '#' ||
                                (data_[at_] == '/' && at_ + 1 < size_ && data_[at_ + 1] == '/'))) {
                while (at_ < size_ && data_[at_] != '\n') ++at_;
                continue;
            }
            break;
        }
        Token t;
        t.offset = at_;
        if (at_ == size_) return t;
        const char c = char(data_[at_]);
        static const char kPunct[] = "{}()[]<>.,;";
        static const uint16_t kPunctTok[] = {kOBrace,   kCBrace,   kOParen,   kCParen,
                                             kOBracket, kCBracket, kOAngle,   kCAngle,
                                             kDot,      kComma,    kSemicolon};
        // In the text form '<' always opens a GUID. The search for '>' stops 40 bytes on, which
        // leaves room for the 36 characters and three blanks, so a missing '>' does not scan the
        // whole file.
        if (c == '<') {
            // A GUID in angle brackets.
            size_t end = at_ + 1;
            while (end < size_ && end - at_ < 40 && data_[end] != '>') ++end;
            if (end == size_ || data_[end] != '>') return Bad(error, "a GUID without its '>'");
            std::string body(reinterpret_cast<const char*>(data_ + at_ + 1), end - at_ - 1);
            size_t first = body.find_first_not_of(" \t");
            size_t last = body.find_last_not_of(" \t");
            body =
                first == std::string::npos ? std::string() : body.substr(first, last - first + 1);
            if (!ParseGuidText(body, &t.guid)) return Bad(error, "a malformed GUID");
            t.kind = kGuid;
            at_ = end + 1;
            return t;
        }
        // There are no escapes: the string ends at the next quote, whatever comes before it. Line
        // breaks inside are kept.
        if (c == '"') {
            size_t end = at_ + 1;
            while (end < size_ && data_[end] != '"') ++end;
            if (end == size_) return Bad(error, "a string without its closing quote");
            t.kind = kString;
            t.text.assign(reinterpret_cast<const char*>(data_ + at_ + 1), end - at_ - 1);
            at_ = end + 1;
            return t;
        }
        // Looks one byte ahead to tell a number from punctuation. ".5" and "-.5" are numbers,
        // while the dots of "[...]" become three separate dot tokens.
        const bool digitNext = at_ + 1 < size_ && data_[at_ + 1] >= '0' && data_[at_ + 1] <= '9';
        if ((c >= '0' && c <= '9') || ((c == '-' || c == '+' || c == '.') && digitNext) ||
            ((c == '-' || c == '+') && at_ + 1 < size_ && data_[at_ + 1] == '.')) {
            return Number(error);
        }
        // strchr also matches the terminating zero of kPunct, so a zero byte in the file has to be
        // excluded by hand.
        if (const char* p = std::strchr(kPunct, c); p && c != '\0') {
            t.kind = kPunctTok[p - kPunct];
            ++at_;
            return t;
        }
        // A name starts with a letter, an underscore or a byte from 0x80 up. Digits and dashes are
        // taken only after that, so "a-1" is one name.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
            static_cast<uint8_t>(c) >= 0x80) {
            size_t end = at_;
            while (end < size_) {
                const uint8_t b = data_[end];
                if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                    b == '_' || b == '-' || b >= 0x80) {
                    ++end;
                } else {
                    break;
                }
            }
            t.kind = kName;
            t.text.assign(reinterpret_cast<const char*>(data_ + at_), end - at_);
            at_ = end;
            return t;
        }
        return Bad(error, "an unexpected character");
    }

    // [+-] digits [. digits] [e [+-] digits]; an integer unless it has a fraction or exponent.
    Token Number(std::string* error) {
        Token t;
        t.offset = at_;
        size_t end = at_;
        bool negative = false;
        // A plus sign is stepped over too, but leaves negative false.
        if (data_[end] == '-' || data_[end] == '+') negative = data_[end++] == '-';
        bool integral = true;
        uint64_t whole = 0;
        bool overflow = false;
        while (end < size_ && data_[end] >= '0' && data_[end] <= '9') {
            whole = whole * 10 + (data_[end] - '0');
            // The flag stays set once raised. The limit of 2^40 is far above the 32-bit values
            // accepted later and far enough below 2^64 that the flag is raised before whole can
            // wrap.
            if (whole > (uint64_t(1) << 40)) overflow = true;
            ++end;
        }
        if (end < size_ && data_[end] == '.') {
            integral = false;
            ++end;
            while (end < size_ && data_[end] >= '0' && data_[end] <= '9') ++end;
        }
        // The exponent is taken only if digits follow. In "2em" the number ends after the 2 and
        // "em" becomes a name.
        if (end < size_ && (data_[end] == 'e' || data_[end] == 'E')) {
            size_t e = end + 1;
            if (e < size_ && (data_[e] == '-' || data_[e] == '+')) ++e;
            if (e < size_ && data_[e] >= '0' && data_[e] <= '9') {
                integral = false;
                while (e < size_ && data_[e] >= '0' && data_[e] <= '9') ++e;
                end = e;
            }
        }
        std::string text(reinterpret_cast<const char*>(data_ + at_), end - at_);
        at_ = end;
        if (integral) {
            // Tested only for integers: a long run of digits with a fraction, such as
            // 12345678901234567890.5, is converted from its text instead.
            if (overflow) return Bad(error, "an integer too large");
            t.kind = kInteger;
            t.integer = negative ? -int64_t(whole) : int64_t(whole);
            t.number = double(t.integer);
            return t;
        }
        t.kind = kNumber;
        const char* first = text.c_str();
        // from_chars accepts a leading minus but not a plus.
        if (*first == '+') ++first;
        if (std::from_chars(first, text.c_str() + text.size(), t.number).ec != std::errc()) {
            return Bad(error, "a malformed number");
        }
        return t;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_;
    bool binary_;
    bool doubles_;
};

}  // namespace

// The parser over one file's tokens.
class XFileParser {
  public:
    // The lexer made here is a placeholder, as the form and float size are unknown until the
    // header is read; Run replaces it.
    XFileParser(XFile* file, const uint8_t* data, size_t size)
        : file_(file), data_(data), size_(size), lexer_(data, size, 0, false, false) {
        // Every value read, array element and nested member is a step; a file gives at most a
        // few steps a byte, so anything beyond that is a template that reads nothing.
        budget_ = uint64_t(size) * 4 + 1024;
    }

    // With out null this is a templates-only pass, which registers declarations and skips objects.
    // Otherwise objects are added to out as they are completed. Templates go into the XFile either
    // way, and those read before an error stay there.
    d3d::HRESULT Run(XFileEnumObject* out) {
        if (d3d::HRESULT hr = Header(); d3d::Failed(hr)) return hr;
        // Built after Header, which may have swapped data_ and size_ for the inflated bytes. Those
        // begin with a copy of the 16 header bytes, so reading starts at 16 in both cases.
        lexer_ = Lexer(data_, size_, 16, binary_, doubles_);
        out_ = out;
        for (;;) {
            Token t = Next();
            if (t.kind == kEnd) break;
            if (t.kind == kBad) return d3d::Failed(status_) ? status_ : D3DXFERR_PARSEERROR;
            // Must come before the name test: in the text form "template" arrives as an ordinary
            // name and would be taken for an object's type.
            if (IsKeyword(t, kTemplate, "template")) {
                if (!Template()) return status_;
                continue;
            }
            if (t.kind != kName)
                return Fail(t, "a data object or a template was expected", D3DXFERR_PARSEERROR);
            if (out_) {
                auto object = Object(t, 1);
                if (!object) return status_;
                out_->objects_.push_back(std::move(object));
            } else {
                // Templates only: skip the data objects by their braces.
                if (!SkipObject()) return status_;
            }
        }
        // Done last, because a reference may name an object that appears later in the file.
        if (out_ && !Resolve()) return status_;
        return status_;
    }

    const std::string& Error() const { return error_; }

  private:
    // The 16 bytes are "xof ", four version digits, the form and the float size, as in "xof
    // 0303txt 0032". Errors here are returned directly and do not go through status_.
    d3d::HRESULT Header() {
        if (size_ < 16 || std::memcmp(data_, "xof ", 4) != 0) {
            error_ = "not an X file (no \"xof \" header) at byte 0";
            return D3DXFERR_BADFILETYPE;
        }
        if (std::memcmp(data_ + 4, "03", 2) != 0 || HexValue(char(data_[6])) < 0 ||
            HexValue(char(data_[7])) < 0) {
            error_ = "an X-file version other than 3 at byte 4";
            return D3DXFERR_BADFILEVERSION;
        }
        bool compressed = false;
        if (std::memcmp(data_ + 8, "txt ", 4) == 0 || std::memcmp(data_ + 8, "tzip", 4) == 0) {
            binary_ = false;
            // The second letter tells the forms apart: 'z' in "tzip" and "bzip", but 'x' in "txt "
            // and 'i' in "bin ".
            compressed = data_[9] == 'z';
        } else if (std::memcmp(data_ + 8, "bin ", 4) == 0 ||
                   std::memcmp(data_ + 8, "bzip", 4) == 0) {
            binary_ = true;
            compressed = data_[9] == 'z';
        } else {
            error_ = "an X-file form other than text or binary, plain or compressed, at byte 8";
            return D3DXFERR_BADFILETYPE;
        }
        if (std::memcmp(data_ + 12, "0032", 4) == 0) {
            doubles_ = false;
        } else if (std::memcmp(data_ + 12, "0064", 4) == 0) {
            doubles_ = true;
        } else {
            error_ = "a float size other than 32 or 64 bits at byte 12";
            return D3DXFERR_BADFILEFLOATSIZE;
        }
        return compressed ? Inflate() : d3d::D3D_OK;
    }

    // A compressed file: after the header, the size of the whole file once inflated (header
    // included), then MSZIP blocks, each its inflated and its stored size (16 bits each), "CK"
    // and raw deflate data that may refer back into the 32 KiB inflated before it. The inflated
    // file, header first, replaces the bytes read from here on; messages then count its bytes.
    d3d::HRESULT Inflate() {
        auto fail = [this](const char* what, size_t at) {
            error_ = std::string(what) + " at byte " + std::to_string(at);
            return D3DXFERR_BADFILE;
        };
        if (size_ < 20) return fail("a compressed file without its size", 16);
        const uint32_t total = ReadU32(data_ + 16);
        // The stated size is bounded first, and the blocks are then held to it, so the output
        // cannot grow past the limit.
        if (total > XFile::kMaxInflatedSize)
            return fail("a compressed file larger than the reader takes", 16);
        // The header was not compressed. Copying it keeps offsets equal to those of a plain file
        // with the same content.
        inflated_.assign(data_, data_ + 16);
        z_stream z{};
        // Negative window bits select raw deflate, which has no zlib header or checksum.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return d3d::E_OUTOFMEMORY;
        d3d::HRESULT hr = d3d::D3D_OK;
        for (size_t at = 20; at < size_;) {
            if (size_ - at < 6) {
                hr = fail("a compressed block is cut off", at);
                break;
            }
            const uint32_t plain = ReadU16(data_ + at), stored = ReadU16(data_ + at + 2);
            // stored counts the two bytes of "CK" as well, so less than 2 is malformed. At least 6
            // bytes are left here, so the subtraction does not wrap.
            if (stored < 2 || stored > size_ - at - 4) {
                hr = fail("a compressed block longer than the file", at);
                break;
            }
            if (data_[at + 4] != 'C' || data_[at + 5] != 'K') {
                hr = fail("a compressed block without its \"CK\"", at + 4);
                break;
            }
            if (inflated_.size() + plain > total) {
                hr = fail("compressed blocks larger than the file's stated size", at);
                break;
            }
            // Every block is a deflate stream of its own, so the decoder starts afresh. The reset
            // also drops the window, which is why the earlier output has to be handed back as a
            // dictionary.
            inflateReset(&z);
            // The 16 header bytes are not part of the compressed data, so they are left out: after
            // 100 inflated bytes the vector holds 116 and the history is 100.
            const size_t history = std::min<size_t>(inflated_.size() - 16, 32768);
            if (history)
                inflateSetDictionary(&z, inflated_.data() + inflated_.size() - history,
                                     uInt(history));
            const size_t start = inflated_.size();
            // May move the buffer, so next_out is taken afterwards. zlib has copied the dictionary
            // by then.
            inflated_.resize(start + plain);
            z.next_in = const_cast<Bytef*>(data_ + at + 6);
            z.avail_in = stored - 2;
            z.next_out = inflated_.data() + start;
            z.avail_out = plain;
            // Both conditions are needed: the stream must end, and it must have filled exactly the
            // plain size the block states.
            if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_out != 0) {
                hr = fail("a compressed block that does not inflate to its stated size", at);
                break;
            }
            // The two sizes take 4 bytes and stored covers the rest, "CK" included.
            at += 4 + stored;
        }
        inflateEnd(&z);
        if (d3d::Failed(hr)) return hr;
        // From here on the parser reads the inflated copy, which it owns; the caller's bytes are
        // no longer used.
        data_ = inflated_.data();
        size_ = inflated_.size();
        // Set again because the number of values allowed follows the inflated size, not the
        // smaller compressed one.
        budget_ = uint64_t(size_) * 4 + 1024;
        inflatedFile_ = true;
        return d3d::D3D_OK;
    }

    // A bad token is recorded here with the lexer's own words. Callers that then fail on its kind
    // add nothing, since the first error stays.
    Token Next() {
        std::string why;
        Token t = lexer_.Next(&why);
        if (t.kind == kBad) Fail(t, why.c_str(), D3DXFERR_PARSEERROR);
        return t;
    }

    // Only the first failure is kept. The callers on the way up may report broader ones for the
    // same spot, and those must not hide the cause.
    d3d::HRESULT Fail(const Token& at, const char* what, d3d::HRESULT hr) {
        if (d3d::Succeeded(status_)) {
            status_ = hr;
            error_ = std::string(what) + " at byte " + std::to_string(at.offset) +
                     (inflatedFile_ ? " of the inflated file" : "");
        }
        return status_;
    }
    bool Failing(const Token& at, const char* what, d3d::HRESULT hr = D3DXFERR_PARSEERROR) {
        Fail(at, what, hr);
        return false;
    }
    // A token at the reading position, for messages.
    Token Here() const {
        Token t;
        t.offset = lexer_.Offset();
        return t;
    }
    // Stops templates that take no bytes. An array of a billion elements of an empty template
    // would read nothing from the file, yet loop a billion times; here it costs a step an element.
    // A file of 100 bytes has 100 * 4 + 1024 = 1424 steps.
    bool Step() {
        if (budget_ == 0)
            return Failing(Here(), "the file asks for more values than it holds",
                           D3DXFERR_BADARRAYSIZE);
        --budget_;
        return true;
    }

    // A keyword: the binary form's token, or the text form's word (any case).
    static bool IsKeyword(const Token& t, uint16_t kind, const char* word) {
        return t.kind == kind || (t.kind == kName && EqualNoCase(t.text, word));
    }
    bool Expect(uint16_t kind, const char* what) {
        Token t = Next();
        if (t.kind == kind) return true;
        return Failing(t, what);
    }

    // template Name { <guid> members [restrictions] }
    bool Template() {
        // The word "template" has been consumed by the caller. Nothing is stored until the closing
        // brace, so a broken declaration leaves no half-read template.
        Token name = Next();
        if (name.kind != kName) return Failing(name, "a template without a name");
        if (!Expect(kOBrace, "a template without its '{'")) return false;
        Token guid = Next();
        if (guid.kind != kGuid) return Failing(guid, "a template without its GUID");
        XTemplate result;
        result.name = name.text;
        result.guid = guid.guid;
        for (;;) {
            Token t = Next();
            if (t.kind == kCBrace) break;
            if (t.kind == kOBracket) {
                // The children a template allows; any child is read.
                for (;;) {
                    Token r = Next();
                    if (r.kind == kCBracket) break;
                    // The end of the data has to be caught here, or the loop would go on asking
                    // for tokens for ever.
                    if (r.kind == kEnd || r.kind == kBad)
                        return Failing(r, "a template's restrictions without their ']'");
                }
                continue;
            }
            XMember member;
            bool array = false;
            if (IsKeyword(t, kArray, "array")) {
                array = true;
                t = Next();
            }
            // A closing brace and restrictions are handled above, so whatever is left must start a
            // member. The end of the data and bad tokens are also caught here.
            if (!MemberType(t, &member)) return Failing(t, "a template member of no known type");
            Token n = Next();
            // The name is optional; an unnamed member cannot be used as an array size.
            if (n.kind == kName) {
                member.name = n.text;
                n = Next();
            }
            // Several sizes may follow, as in m[4][4]. They multiply together when an object is
            // read. Without the word "array" a bracket is an error at the semicolon test.
            while (array && n.kind == kOBracket) {
                Token d = Next();
                XMember::Dimension dim;
                if (d.kind == kInteger && d.integer >= 0 && d.integer <= 0xFFFFFFFFll) {
                    dim.size = uint32_t(d.integer);
                } else if (d.kind == kName) {
                    // Just the name is stored. Whether an earlier member has it is checked when an
                    // object is read.
                    dim.member = d.text;
                } else {
                    return Failing(d, "an array size that is neither a number nor a member");
                }
                member.dimensions.push_back(dim);
                if (!Expect(kCBracket, "an array size without its ']'")) return false;
                n = Next();
            }
            if (array && member.dimensions.empty()) return Failing(n, "an array without a size");
            if (n.kind != kSemicolon) return Failing(n, "a template member without its ';'");
            result.members.push_back(std::move(member));
        }
        // The first declaration of a name stays.
        file_->templates_.emplace(result.name, std::move(result));
        return true;
    }

    // Primitive words are tried first, so in the text form a template called "Float" could not be
    // used as a member type. Any other name is accepted as a template's and looked up when an
    // object is read, which lets a template use one declared after it.
    static bool MemberType(const Token& t, XMember* member) {
        struct Entry {
            uint16_t kind;
            const char* word;
            XType type;
        };
        static const Entry kTypes[] = {
            {kWord, "WORD", XType::Word},         {kDword, "DWORD", XType::Dword},
            {kFloat, "FLOAT", XType::Float},      {kDouble, "DOUBLE", XType::Double},
            {kChar, "CHAR", XType::Char},         {kUchar, "UCHAR", XType::Uchar},
            {kUchar, "BYTE", XType::Uchar},       {kSword, "SWORD", XType::Sword},
            {kSdword, "SDWORD", XType::Sdword},   {kLpstr, "STRING", XType::String},
            {kLpstr, "LPSTR", XType::String},     {kCstring, "CSTRING", XType::String},
            {kUnicode, "UNICODE", XType::String},
        };
        for (const Entry& e : kTypes) {
            if (IsKeyword(t, e.kind, e.word)) {
                member->type = e.type;
                return true;
            }
        }
        if (t.kind != kName) return false;
        member->type = XType::Template;
        member->typeName = t.text;
        return true;
    }

    // Skips a data object (the templates-only pass): up to the '{' and on to its matching '}'.
    bool SkipObject() {
        // Lists and strings are single tokens, so bytes inside them that look like braces do not
        // upset the count. References in braces nest and close like objects.
        int depth = 0;
        for (;;) {
            Token t = Next();
            if (t.kind == kEnd || t.kind == kBad)
                return Failing(t, "a data object without its '}'");
            if (t.kind == kOBrace) {
                if (++depth > int(XFile::kMaxDepth)) return Failing(t, "objects nested too deeply");
            } else if (t.kind == kCBrace) {
                if (--depth <= 0) return true;
            }
        }
    }

    // TemplateName [name] [<guid>] { members children }
    std::unique_ptr<XFileData> Object(const Token& typeToken, uint32_t depth) {
        // The caller has read the type name, passed as typeToken. Top-level objects have depth 1,
        // and this check bounds the recursion.
        if (depth > XFile::kMaxDepth) {
            Fail(typeToken, "objects nested too deeply", D3DXFERR_BADOBJECT);
            return nullptr;
        }
        const XTemplate* tmpl = file_->FindTemplate(typeToken.text);
        if (!tmpl) {
            Fail(typeToken, "a data object of an unknown template", D3DXFERR_BADTYPE);
            return nullptr;
        }
        if (!Count(typeToken)) return nullptr;
        auto object = std::make_unique<XFileData>();
        // Loaders can tell objects apart by GUID, though the file names the type by its template's
        // name. That lookup is case-sensitive, unlike the keywords.
        object->type_ = tmpl->guid;
        object->templateName_ = tmpl->name;
        Token t = Next();
        if (t.kind == kName) {
            object->name_ = t.text;
            t = Next();
        }
        // An object's own GUID is read and dropped; references find objects by name.
        if (t.kind == kGuid) t = Next();
        if (t.kind != kOBrace) {
            Fail(t, "a data object without its '{'", D3DXFERR_PARSEERROR);
            return nullptr;
        }
        if (!Members(*tmpl, object.get(), 0)) return nullptr;
        // A binary list may run on over several members of this object, but not beyond it.
        // Left-over elements would otherwise be taken as values by the next object.
        if (pendingCount_ != 0) {
            Fail(Here(), "a list holds more values than the object's members", D3DXFERR_BADVALUE);
            return nullptr;
        }
        for (;;) {
            Token c = Next();
            if (c.kind == kCBrace) return object;
            // Separators between the last member and the children, or between children, carry no
            // meaning here.
            if (c.kind == kComma || c.kind == kSemicolon) continue;
            XFileData::Child child;
            if (c.kind == kOBrace) {
                // A reference: { name } or { name <guid> } or { <guid> }.
                if (!Count(c)) return nullptr;
                // The stub keeps the name until Resolve runs. A reference that gives only a GUID
                // keeps an empty name, which matches no object.
                auto stub = std::make_unique<XFileData>();
                stub->reference_ = true;
                Token r = Next();
                if (r.kind == kName) {
                    stub->name_ = r.text;
                    r = Next();
                }
                if (r.kind == kGuid) r = Next();
                if (r.kind != kCBrace) {
                    Fail(r, "a reference without its '}'", D3DXFERR_BADDATAREFERENCE);
                    return nullptr;
                }
                child.object = std::move(stub);
            } else if (c.kind == kName) {
                // Children are whole objects with a template of their own, so they recurse with a
                // full set of members and a value state that starts empty.
                child.object = Object(c, depth + 1);
                if (!child.object) return nullptr;
            } else {
                Fail(c, "a data object without its '}'", D3DXFERR_PARSEERROR);
                return nullptr;
            }
            object->children_.push_back(std::move(child));
        }
    }

    // One more object read (a reference's stub included): a file of more objects than
    // kMaxObjects is refused as soon as the one past the limit is met, before the tree grows.
    bool Count(const Token& at) {
        if (++objectCount_ <= XFile::kMaxObjects) return true;
        Fail(at, "more data objects than the reader takes", D3DXFERR_BADOBJECT);
        return false;
    }

    // The members of one template, packed into the object's data.
    bool Members(const XTemplate& tmpl, XFileData* object, uint32_t depth) {
        // A template that contains itself would recurse without end; this stops it. The depth
        // counts templates within templates, not objects within objects.
        if (depth > 16) return Failing(Here(), "templates nested too deeply", D3DXFERR_BADTYPE);
        // The integer members read so far, for the array sizes that name them.
        std::vector<std::pair<const std::string*, uint64_t>> sizes;
        for (const XMember& member : tmpl.members) {
            const XTemplate* inner = nullptr;
            if (member.type == XType::Template) {
                // Looked up now, not at declaration, so the order in which templates were declared
                // does not matter.
                inner = file_->FindTemplate(member.typeName);
                if (!inner)
                    return Failing(Here(), "a member of an unknown template", D3DXFERR_BADTYPE);
            }
            uint64_t count = 1;
            for (const XMember::Dimension& dim : member.dimensions) {
                uint64_t n = dim.size;
                if (!dim.member.empty()) {
                    // Searched from the back, so the latest member of that name gives the size.
                    // The list belongs to this call, so members of a nested template are not seen
                    // by the outer one.
                    auto it = std::find_if(sizes.rbegin(), sizes.rend(), [&dim](const auto& s) {
                        return *s.first == dim.member;
                    });
                    if (it == sizes.rend())
                        return Failing(Here(), "an array sized by no earlier member",
                                       D3DXFERR_BADARRAYSIZE);
                    n = it->second;
                }
                // No array is larger than the values the rest of the file can hold.
                if (n != 0 && count > budget_ / n)
                    return Failing(Here(), "an array larger than the file", D3DXFERR_BADARRAYSIZE);
                // The check before this bounds the product by the budget, so it cannot overflow. A
                // size of 0 makes the count 0, and the member then reads nothing.
                count *= n;
            }
            for (uint64_t i = 0; i < count; ++i) {
                if (!Step()) return false;
                if (inner) {
                    // Nested members go straight into the same data with no padding. A Mesh with
                    // nVertices 3 packs 4 bytes for the count and then 3 * 3 floats, 36 bytes, for
                    // the vertices.
                    if (!Members(*inner, object, depth + 1)) return false;
                    continue;
                }
                uint64_t value = 0;
                if (!Value(member.type, object, &value)) return false;
                // Arrays are left out, since they have no single value to serve as a size.
                if (member.dimensions.empty()) sizes.emplace_back(&member.name, value);
            }
        }
        return true;
    }

    // One primitive value, appended to the object's data. *integer receives an integer's value
    // (for the array sizes that name the member).
    bool Value(XType type, XFileData* object, uint64_t* integer) {
        std::vector<uint8_t>& out = object->data_;
        auto append = [&out](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        if (type == XType::String) {
            Token t = Next();
            while (t.kind == kComma || t.kind == kSemicolon) t = Next();
            if (t.kind != kString) return Failing(t, "a string was expected", D3DXFERR_BADVALUE);
            // The data holds a 4-byte index and the text goes to strings_, so the members before
            // and after a string keep fixed sizes. GetString turns the index back into text.
            const uint32_t index = uint32_t(object->strings_.size());
            object->strings_.push_back(t.text);
            append(&index, 4);
            return true;
        }
        const bool isFloat = type == XType::Float || type == XType::Double;
        double number = 0;
        int64_t whole = 0;
        if (!Scalar(isFloat, &number, &whole)) return false;
        switch (type) {
            case XType::Float: {
                float f = float(number);
                append(&f, 4);
                return true;
            }
            case XType::Double:
                append(&number, 8);
                return true;
            default:
                break;
        }
        // The range spans signed and unsigned 32-bit values together, as the text form does not
        // say which is meant.
        if (whole < -0x80000000ll || whole > 0xFFFFFFFFll)
            return Failing(lastValue_, "an integer out of range", D3DXFERR_BADVALUE);
        // Negative values become their two's complement: -1 gives FFFFFFFF, the same bits as
        // 4294967295. Used as an array size it is that large number, which the budget check in
        // Members refuses unless the file is enormous.
        const uint32_t u = uint32_t(whole);
        *integer = u;
        // Narrow types keep the low bits: 65535 and -1 both store FF FF.
        if (type == XType::Word || type == XType::Sword) {
            uint16_t w = uint16_t(u);
            append(&w, 2);
        } else if (type == XType::Char || type == XType::Uchar) {
            uint8_t c = uint8_t(u);
            append(&c, 1);
        } else {
            append(&u, 4);
        }
        return true;
    }

    // The next number: in the text form the next number token (separators skipped); in the binary
    // form the next element of the current list, or of the next list or integer.
    bool Scalar(bool isFloat, double* number, int64_t* whole) {
        if (pendingCount_ == 0) {
            Token t = Next();
            while (t.kind == kComma || t.kind == kSemicolon) t = Next();
            // Kept for error messages. For values inside a list it stays the list's token, so
            // errors point at the start of the list.
            lastValue_ = t;
            if (t.kind == kIntList || t.kind == kFloatList) {
                if ((t.kind == kFloatList) != isFloat)
                    return Failing(t, isFloat ? "a float was expected" : "an integer was expected",
                                   D3DXFERR_BADVALUE);
                pendingKind_ = t.kind;
                pendingAt_ = t.listOffset;
                pendingCount_ = t.listCount;
                if (pendingCount_ == 0) return Scalar(isFloat, number, whole);
            } else if (t.kind == kInteger || (t.kind == kNumber && isFloat)) {
                *number = t.number;
                *whole = t.integer;
                // A float member accepts an integer, so "1" may stand for "1.0". An integer member
                // refuses a number with a fraction or exponent. Lists are stricter and must match
                // the member's kind.
                return true;
            } else {
                return Failing(t, isFloat ? "a number was expected" : "an integer was expected",
                               D3DXFERR_BADVALUE);
            }
        }
        // Needed for a list that is already open: it may satisfy one integer member and then meet
        // a float member.
        if ((pendingKind_ == kFloatList) != isFloat)
            return Failing(lastValue_, isFloat ? "a float was expected" : "an integer was expected",
                           D3DXFERR_BADVALUE);
        // The lexer has checked that the whole list lies inside the data, so no bounds test is
        // needed for an element. pendingAt_ is an offset into data_, which must be the same bytes
        // the lexer reads.
        const uint8_t* p = data_ + pendingAt_;
        if (pendingKind_ == kIntList) {
            *whole = ReadU32(p);
            *number = double(*whole);
            pendingAt_ += 4;
        } else if (doubles_) {
            // In a 64-bit file the elements take 8 bytes even when the member is a FLOAT; Value
            // narrows them afterwards.
            std::memcpy(number, p, 8);
            pendingAt_ += 8;
        } else {
            float f;
            std::memcpy(&f, p, 4);
            *number = f;
            pendingAt_ += 4;
        }
        --pendingCount_;
        return true;
    }

    // References are resolved by name over the whole file; then every object is walked as the
    // loaders walk it, references followed: a cycle, a walk deeper than the nesting limit or one
    // that meets more objects than kMaxExpandedObjects refuses the file.
    bool Resolve() {
        // Works in two passes: the first collects the names and the references of the whole tree,
        // the second links them. A stack of its own replaces recursion here.
        std::unordered_map<std::string, XFileData*> named;
        std::vector<XFileData*> stack;
        for (auto& o : out_->objects_) stack.push_back(o.get());
        std::vector<XFileData::Child*> references;
        while (!stack.empty()) {
            XFileData* o = stack.back();
            stack.pop_back();
            // Of several objects with one name, the first taken from the stack stays. The stack
            // hands out the last top-level object first.
            if (!o->name_.empty() && !o->reference_) named.emplace(o->name_, o);
            for (auto& c : o->children_) {
                if (c.object->reference_) {
                    // The address stays valid because no child list changes while references are
                    // resolved.
                    references.push_back(&c);
                } else {
                    stack.push_back(c.object.get());
                }
            }
        }
        for (XFileData::Child* c : references) {
            auto it = named.find(c->object->name_);
            // A name that is not found is no error: target stays null and GetChild returns the
            // stub.
            if (it != named.end()) {
                c->target = it->second;
                it->second->referenced_ = true;
            }
        }
        uint64_t total = 0;
        for (auto& o : out_->objects_) {
            Walk w;
            if (!Expand(o.get(), 1, &w)) return false;
            // Summed over the top-level objects, as they are walked one after another. An object
            // that others refer to counts again at each place it is met.
            total += w.objects;
            if (total > XFile::kMaxExpandedObjects) {
                Token at;
                return Failing(at, "references that make the file too large",
                               D3DXFERR_BADDATAREFERENCE);
            }
        }
        return true;
    }

    // The size of the expanded tree from one object down, itself included: how many objects a walk
    // meets and how many levels it has. A lone object is 1 and 1.
    struct Walk {
        uint64_t objects = 0;
        uint32_t depth = 0;
    };
    // kOpen marks objects on the current path, so meeting one again means a cycle. kDone marks
    // those whose Walk is known.
    enum Mark : uint8_t { kNone, kOpen, kDone };
    struct State {
        Mark mark = kNone;
        Walk walk;
    };

    // The walk below o, which lies at the given depth of a walk from the top.
    bool Expand(const XFileData* o, uint32_t depth, Walk* out) {
        if (depth > XFile::kMaxDepth) {
            Token at;
            return Failing(at, "references that make the file too deep", D3DXFERR_BADDATAREFERENCE);
        }
        State& s = states_[o];
        // Tested before kDone and before the children are visited, since following the cycle would
        // go round until the depth limit.
        if (s.mark == kOpen) {
            Token at;
            return Failing(at, "a reference that names an object it lies in",
                           D3DXFERR_BADDATAREFERENCE);
        }
        // The stored result keeps the work small while the count stays true. If an object refers
        // twice to one whose walk has 10 objects, it counts 1 + 10 + 10 = 21, but those 10 are
        // walked once.
        if (s.mark == kDone) {
            *out = s.walk;
            return true;
        }
        s.mark = kOpen;
        Walk result{1, 1};
        for (size_t i = 0; i < o->GetChildren(); ++i) {
            Walk child;
            if (!Expand(o->GetChild(i), depth + 1, &child)) return false;
            result.objects += child.objects;
            result.depth = std::max(result.depth, child.depth + 1);
            // Tested after each child, so the sum stops growing soon after the limit and cannot
            // overflow. The depth has to be tested again here because a stored child is not walked
            // at its new level: an object at depth 3 with 4 levels reaches 3 + 4 - 1 = 6.
            if (result.objects > XFile::kMaxExpandedObjects ||
                depth + result.depth - 1 > XFile::kMaxDepth) {
                Token at;
                return Failing(at, "references that make the file too large",
                               D3DXFERR_BADDATAREFERENCE);
            }
        }
        State& done = states_[o];  // the map may have grown
        done.mark = kDone;
        done.walk = result;
        *out = result;
        return true;
    }

    XFile* file_;
    // Points at the caller's bytes, or at inflated_ once a compressed file has been unpacked. The
    // offsets kept in tokens refer to it.
    const uint8_t* data_;
    size_t size_;
    std::vector<uint8_t> inflated_;  // a compressed file's bytes, inflated
    bool inflatedFile_ = false;
    Lexer lexer_;
    bool binary_ = false;
    bool doubles_ = false;
    XFileEnumObject* out_ = nullptr;
    // Steps left for the whole file, shared by its objects, so many small arrays cannot do
    // together what one large one may not.
    uint64_t budget_;
    uint32_t objectCount_ = 0;  // data objects read so far
    d3d::HRESULT status_ = d3d::D3D_OK;
    std::string error_;
    // The binary list being read.
    uint16_t pendingKind_ = kEnd;
    // Offset in data_ of the next element to read; it means something only while pendingCount_ is
    // not 0.
    size_t pendingAt_ = 0;
    uint32_t pendingCount_ = 0;
    Token lastValue_;
    std::unordered_map<const XFileData*, State> states_;
};

XFile::XFile() {
    // The standard templates are read once and copied into every reader.
    static const std::map<std::string, XTemplate> standard = [] {
        // Uses the other constructor on purpose: the default one would enter the initialisation of
        // this same static again. The two texts are registered separately, as each has its own
        // header.
        XFile file(nullptr);
        for (const std::string* text : {&RetainedModeTemplates(), &SkinningTemplates()})
            file.RegisterTemplates(text->data(), text->size());
        return file.templates_;
    }();
    templates_ = standard;
}

// out is emptied first, so a failure leaves null and not an earlier reader.
d3d::HRESULT XFileCreate(std::unique_ptr<XFile>* out) {
    out->reset();
    if (GetTestHooks().failXFileCreate) return d3d::E_OUTOFMEMORY;
    out->reset(new (std::nothrow) XFile);
    return *out ? d3d::D3D_OK : d3d::E_OUTOFMEMORY;
}

// Data objects in the bytes are skipped, and templates already known by name keep their first
// declaration. The message is replaced on each parse and is empty after a success.
d3d::HRESULT XFile::RegisterTemplates(const void* data, size_t size) {
    if (GetTestHooks().failRegisterTemplates && GetTestHooks().failRegisterTemplates(data, size))
        return d3d::E_OUTOFMEMORY;
    XFileParser parser(this, static_cast<const uint8_t*>(data), size);
    d3d::HRESULT hr = parser.Run(nullptr);
    error_ = parser.Error();
    return hr;
}

d3d::HRESULT XFile::CreateEnumObject(const void* data, size_t size,
                                     std::unique_ptr<XFileEnumObject>* out) {
    out->reset();
    auto objects = std::make_unique<XFileEnumObject>();
    XFileParser parser(this, static_cast<const uint8_t*>(data), size);
    d3d::HRESULT hr = parser.Run(objects.get());
    error_ = parser.Error();
    // The objects are handed over only after a full success, so a caller does not see part of a
    // tree. Templates the file declared stay registered for later files, even when reading fails
    // further on.
    if (d3d::Succeeded(hr)) *out = std::move(objects);
    return hr;
}

// The pointer leads into this reader's map. The parser keeps it while it reads an object, which
// adds no templates.
const XTemplate* XFile::FindTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

}  // namespace d3dx
