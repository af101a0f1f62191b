// The file names a command gives as constants, checked against the extension lists of the packs.
#include "converter/media_names.h"

#include <strings.h>

#include <string>
#include <string_view>

#include "converter/qk_command.h"
#include "converter/qk_system.h"

namespace QKMedia {
namespace {

// Where a command names a file, and of which kind. `from` to `to` are the parameters that may
// hold one (a layer's name where a picture could stand is told apart by its ending).
struct NamedFile {
    int32_t id;
    uint32_t from, to;
    QKKind kind;
};
constexpr uint32_t kLast = 255;
constexpr NamedFile kNamedFiles[] = {
    {CMD_layer, 2, 2, kKindImage},
    {CMD_animation, 1, 1, kKindImage},
    {CMD_animation_ex, 1, 1, kKindImage},
    {CMD_layer_alpha_mask, 1, 1, kKindImage},
    {CMD_layer_mapping, 1, 1, kKindImage},
    {CMD_screen_mapping, 0, 0, kKindImage},
    {CMD_sound, 1, 1, kKindAudio},
    {CMD_sound_load, 1, 1, kKindAudio},
    {CMD_movie, 1, 1, kKindMovie},
    {CMD_text, 1, kLast, kKindAudio},  // a voice among the options
    {kCmdNotFound, 1, kLast, kKindAudio},
};

// The endings by which each kind is a file of that kind: the pictures the image loader reads
// (in any case, since it goes by the bytes), the sounds and movies the engines take (exactly).
struct Endings {
    const char* const* list;
    bool anyCase;
    const char* option;  // the option that adds an extension to the kind's list
    const char* what;
};
const char* const kPictures[] = {"bmp", "dds", "jpeg", "jpg", "png", "tga", nullptr};
const Endings kEndings[] = {
    {nullptr, false, "", ""},
    {kPictures, true, "-ie", "画像"},
    {QKSystem::kDefaultExtensions[kKindAudio], false, "-ae", "サウンド"},
    {QKSystem::kDefaultExtensions[kKindMovie], false, "-me", "ムービー"},
};

// The ending of `name` that makes it a file of the kind, or empty.
std::string_view KindEnding(std::string_view name, const Endings& e) {
    for (const char* const* x = e.list; *x; ++x) {
        const std::string_view ending(*x);
        if (name.size() <= ending.size() || name[name.size() - ending.size() - 1] != '.') continue;
        const std::string_view tail = name.substr(name.size() - ending.size());
        if (e.anyCase ? ::strncasecmp(tail.data(), *x, ending.size()) == 0 : tail == ending)
            return tail;
    }
    return {};
}

// Whether the search packs a file of this name: its path ends in "." and an extension of the
// kind's list, compared byte for byte.
bool Packed(std::string_view name, QKKind kind) {
    for (const std::string& x : QKSystem::State().options.extensions[kind]) {
        if (name.size() > x.size() && name.ends_with(x) && name[name.size() - x.size() - 1] == '.')
            return true;
    }
    return false;
}

void Check(std::string_view name, QKKind kind) {
    const Endings& e = kEndings[kind];
    const std::string_view ending = KindEnding(name, e);
    if (ending.empty() || Packed(name, kind)) return;
    QKState& s = QKSystem::State();
    if (!s.unpacked_names.emplace(name).second) return;  // told once
    const std::string file(name), tail(ending);
    const char* pack = s.options.outputs[kind].c_str();
    if (kind == kKindAudio && ending == "ogg") {
        QKSystem::ReportWarning(
            "%s \"%s\" は %s に入りません。QuorvelR は ogg をパックからしか再生できません (%s "
            "に \"%s\" を加えると入ります)\n",
            e.what, file.c_str(), pack, e.option, tail.c_str());
        return;
    }
    QKSystem::ReportWarning(
        "%s \"%s\" は %s に入りません。QuorvelR は実行するフォルダから同じ名前で読みます (%s に "
        "\"%s\" を加えると入ります)\n",
        e.what, file.c_str(), pack, e.option, tail.c_str());
}

}  // namespace

void CheckNames(int32_t id) {
    const std::vector<QKCommand::Parameter>& params = QKCommand::Params();
    for (const NamedFile& n : kNamedFiles) {
        if (n.id != id) continue;
        for (uint32_t i = n.from; i <= n.to && i < params.size(); ++i) {
            const QKCommand::Parameter& p = params[i];
            if (p.size() == 1 && p[0].type == kTypeText) Check(p[0].text, n.kind);
        }
    }
}

}  // namespace QKMedia
