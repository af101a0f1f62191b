// The element writers: a type byte, then the value little-endian; strings and names carry their
// length first and no terminator, so any byte (a zero one included) is written as it is.
#include "converter/qk_func_set.h"

#include <bit>
#include <cstring>
#include <string>

#include "converter/expression_compiler.h"
#include "converter/qk_command.h"
#include "converter/qk_system.h"
#include "shared/compiled_command.h"

namespace QKFuncSet {
namespace {

// Looks up the current script afresh on each call, so output follows whichever file State() names
// at that moment. The writer name and tag serve only the error message; the patch functions pass
// the name of the matching Out function.
std::string* Body(const char* writer, const char* tag) {
    QKScript* script = QKSystem::State().current;
    if (script == nullptr) {
        QKSystem::ReportInternalError("QKFuncSet::%s(1) %s オブジェクトの取得に失敗\n", writer,
                                      tag);
        return nullptr;
    }
    return &script->body;
}

void Append(std::string* body, ElementType type, const void* value, size_t n) {
    body->push_back(static_cast<char>(type));
    body->append(static_cast<const char*>(value), n);
}

// Little-endian on every machine this builds for; the compiled form fixes the byte order.
static_assert(std::endian::native == std::endian::little);

// The body is fetched before anything is appended, so a failure leaves no partial element. "abc"
// becomes the type byte, the four length bytes 03 00 00 00 and three characters, 8 bytes in all.
bool OutBytes(ElementType type, std::string_view bytes, const char* writer, const char* tag) {
    std::string* body = Body(writer, tag);
    if (body == nullptr) return false;
    const int32_t n = static_cast<int32_t>(bytes.size());
    Append(body, type, &n, sizeof n);
    body->append(bytes);
    return true;
}

}  // namespace

bool OutString(std::string_view text, const char* tag) {
    return OutBytes(ElementType::kString, text, "OutString", tag);
}

// Laid out exactly like a string; only the type byte tells a name from text.
bool OutVariable(std::string_view name, const char* tag) {
    return OutBytes(ElementType::kVariable, name, "OutVariable", tag);
}

bool OutChar(uint8_t byte, const char* tag) {
    std::string* body = Body("OutChar", tag);
    if (body == nullptr) return false;
    Append(body, ElementType::kChar, &byte, 1);
    return true;
}

bool OutLong(int32_t value, const char* tag) {
    std::string* body = Body("OutLong", tag);
    if (body == nullptr) return false;
    Append(body, ElementType::kLong, &value, sizeof value);
    return true;
}

bool OutDouble(double value, const char* tag) {
    std::string* body = Body("OutDouble", tag);
    if (body == nullptr) return false;
    Append(body, ElementType::kDouble, &value, sizeof value);
    return true;
}

// Has the size of a long element but its own type byte, so PatchLong refuses to overwrite it.
bool OutCmdName(int32_t id, const char* tag) {
    std::string* body = Body("OutCmdName", tag);
    if (body == nullptr) return false;
    Append(body, ElementType::kCommand, &id, sizeof id);
    return true;
}

bool OutCmdHead(int32_t id, uint32_t min, uint32_t max, const char* tag) {
    if (!OutCmdName(id, tag)) return false;
    const size_t n = QKCommand::Params().size();
    // The count is narrowed to one byte below, so kAnyCount caps it even when the caller passes a
    // larger max.
    if (n < min || n > max || n > kAnyCount) {
        QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
        return false;
    }
    return OutChar(static_cast<uint8_t>(n), tag);
}

bool OutCommand(int32_t id, const char* tag, uint32_t min, uint32_t max) {
    if (!OutCmdHead(id, min, max, tag)) return false;
    const uint32_t n = static_cast<uint32_t>(QKCommand::Params().size());
    for (uint32_t i = 0; i < n; ++i) {
        // Stops at the first parameter that fails; the head stays in the body and the record index
        // is not advanced.
        if (!Condition(nullptr, i, nullptr)) return false;
    }
    // Three parameters add 5 here, however many bytes they took in the body.
    QKSystem::State().record_index += n + 2;
    return true;
}

// The offset counts from the start of the current script's body, so it is meaningful for a patch
// only while that same script is current.
bool GetObjectPos(uint32_t* position) {
    QKScript* script = QKSystem::State().current;
    if (script == nullptr) {
        QKSystem::ReportInternalError("QKSystem::GetObjectPos(1) オブジェクトが設定されていない\n");
        return false;
    }
    *position = static_cast<uint32_t>(script->body.size());
    return true;
}

bool PatchLong(uint32_t position, int32_t value, const char* tag) {
    std::string* body = Body("OutLong", tag);
    if (body == nullptr) return false;
    // A long element takes 5 bytes: at position 10 the body must hold at least 15. The size test
    // comes first so that the type byte is read only within the body.
    if (position + 1 + sizeof value > body->size() ||
        (*body)[position] != static_cast<char>(ElementType::kLong)) {
        QKSystem::ReportInternalError("QKFuncSet::OutLong(2) %s long データの出力に失敗\n", tag);
        return false;
    }
    // Only the four value bytes change, so the body keeps its length and offsets taken later stay
    // valid. The copy is bytewise because position + 1 need not be aligned.
    std::memcpy(body->data() + position + 1, &value, sizeof value);
    return true;
}

bool PatchChar(uint32_t position, uint8_t value, const char* tag) {
    std::string* body = Body("OutChar", tag);
    if (body == nullptr) return false;
    // A char element takes 2 bytes, so position 10 needs a body of at least 12.
    if (position + 2 > body->size() || (*body)[position] != static_cast<char>(ElementType::kChar)) {
        QKSystem::ReportInternalError("QKFuncSet::OutChar(2) %s char データの出力に失敗\n", tag);
        return false;
    }
    (*body)[position + 1] = static_cast<char>(value);
    return true;
}

}  // namespace QKFuncSet
