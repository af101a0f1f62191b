// The record of a whole-title run, for the differential runner: the development engine's run of
// an e2e title writes it (its log and exit code, a hash of every frame presented, the variables
// at the end and the files the run wrote), and the same title run by the release engine is
// compared with it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/save_load.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "platform/win/win_test.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "tests/e2e/save_sections.h"
#include "tests/support/title_files.h"

namespace title_cases {

namespace fs = std::filesystem;

inline void Spill(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One variable (arrays element by element, from 1) as a line of text.
inline void DumpVariable(const std::string& name, const QVVariable& v, std::string& out) {
    if (v.IsArray()) {
        for (uint32_t i = 0; i < v.GetArraySize(); ++i)
            DumpVariable(name + "@" + std::to_string(i + 1), v.Element(i), out);
        return;
    }
    char number[64] = "";
    if (v.IsNumber()) std::snprintf(number, sizeof number, "%.17g", v.GetNumber());
    out +=
        name + (v.IsNumber() ? std::string(" = ") + number : " = \"" + v.GetText() + "\"") + "\n";
}

// Every normal and global variable, in name order.
inline std::string Variables() {
    std::string out;
    for (const auto& [name, v] : QVVariable::NormalTable()) DumpVariable(name, *v, out);
    out += "-- global\n";
    for (const auto& [name, v] : QVVariable::GlobalTable()) DumpVariable(name, *v, out);
    return out;
}

// The files of a folder by path relative to it, with their sizes and times (to see what a run
// wrote), leaving out the names in `skip`.
using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;
inline Listing List(const fs::path& dir, const std::set<std::string>& skip) {
    Listing out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (skip.count(rel)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out[rel] = {it->file_size(), it->last_write_time()};
    }
    return out;
}

// What a run gives: everything the two engines must agree on.
struct Record {
    uint32_t exit = 0;
    std::vector<uint64_t> frames;                // a hash of each picture presented, in order
    std::string variables;                       // at the end
    std::map<std::string, std::string> outputs;  // the files written, by relative path
    std::map<std::string, QVSaveLoad::SectionStarts> sections;  // of the outputs that are saves
    std::string log;  // the development engine's debug log
};

// A frame's hash: FNV-1a steps over 64-bit words in four independent lanes (every frame of
// every run is hashed, so one chain of multiplies per pixel would cost more than the run).
inline uint64_t Hash(const uint32_t* argb, size_t n) {
    uint64_t lane[4] = {1469598103934665603ull, 1, 2, 3};
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, argb + i + 2 * k, sizeof word);
            lane[k] = (lane[k] ^ word) * 1099511628211ull;
        }
    for (; i < n; ++i) lane[0] = (lane[0] ^ argb[i]) * 1099511628211ull;
    uint64_t hash = lane[0];
    for (int k = 1; k < 4; ++k) hash = (hash ^ lane[k]) * 1099511628211ull;
    return hash;
}

// Watches a run: install after win::test::Reset and before the boot, Finish after it.
class Watch {
  public:
    explicit Watch(Record& r) : r_(r) {
        // A picture shown for several frames counts once: the lines of `debug_only` and
        // `release_only` blocks run in one engine only, so the same pictures may last a frame
        // more or less in one engine.
        win::test::WatchFrames([this](const uint32_t* argb, int w, int h) {
            const uint64_t hash =
                Hash(argb, size_t(w) * size_t(h)) ^ uint64_t(w) << 32 ^ uint64_t(h);
            if (r_.frames.empty() || r_.frames.back() != hash) r_.frames.push_back(hash);
        });
        SetShutdownWatch([this] { r_.variables = Variables(); });
        QVSaveLoad::SetSaveWatch(
            [this](const std::string& path, const QVSaveLoad::SectionStarts& starts) {
                saves_[path] = starts;
            });
    }
    ~Watch() {
        win::test::WatchFrames(nullptr);
        SetShutdownWatch(nullptr);
        QVSaveLoad::SetSaveWatch(nullptr);
    }
    // The files of `dir` that are new or changed since `before`.
    void Outputs(const fs::path& dir, const Listing& before, const std::set<std::string>& skip) {
        for (const auto& [rel, stamp] : List(dir, skip)) {
            auto was = before.find(rel);
            if (was == before.end() || was->second != stamp)
                r_.outputs[rel] = ReadAll((dir / rel).string());
        }
        for (const auto& [path, starts] : saves_) {
            std::string os;
            if (!QVPath::ToOsPath(path, &os)) continue;
            const std::string rel = fs::relative(os, dir).string();
            if (r_.outputs.count(rel)) r_.sections[rel] = starts;
        }
    }

  private:
    Record& r_;
    std::map<std::string, QVSaveLoad::SectionStarts> saves_;  // by the path saved to
};

inline void Save(const Record& r, const fs::path& dir) {
    fs::remove_all(dir);
    std::string frames;
    for (uint64_t f : r.frames) frames += std::to_string(f) + "\n";
    Spill(dir / "exit", std::to_string(r.exit));
    Spill(dir / "frames", frames);
    Spill(dir / "variables", r.variables);
    Spill(dir / "log", r.log);
    for (const auto& [rel, bytes] : r.outputs) Spill(dir / "out" / rel, bytes);
    std::string sections;
    for (const auto& [rel, starts] : r.sections) {
        sections += rel;
        for (const auto& [n, at] : starts)
            sections += "\t" + std::to_string(n) + " " + std::to_string(at);
        sections += "\n";
    }
    Spill(dir / "sections", sections);
}

inline bool Load(const fs::path& dir, Record& r) {
    if (!fs::exists(dir / "exit")) return false;
    r = Record{};
    r.exit = uint32_t(std::stoul(ReadAll((dir / "exit").string())));
    std::istringstream frames(ReadAll((dir / "frames").string()));
    for (uint64_t f; frames >> f;) r.frames.push_back(f);
    r.variables = ReadAll((dir / "variables").string());
    r.log = ReadAll((dir / "log").string());
    std::istringstream sections(ReadAll((dir / "sections").string()));
    for (std::string line; std::getline(sections, line);) {
        std::istringstream fields(line);
        std::string rel;
        std::getline(fields, rel, '\t');
        auto& starts = r.sections[rel];
        for (std::pair<int, size_t> start; fields >> start.first >> start.second;)
            starts.push_back(start);
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir / "out", ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file())
            r.outputs[fs::relative(it->path(), dir / "out").string()] =
                ReadAll(it->path().string());
    return true;
}

// A written file as both engines must agree on it: a scrambled one (a save) by its content,
// since each scramble draws its own key.
inline std::string Content(const std::string& bytes) {
    std::string plain;
    return EncryptionFile::Unscramble(bytes, &plain) ? plain : bytes;
}

// The release run `got` against the development run `want` of the same title.
inline void ExpectSame(const Record& want, const Record& got,
                       const save_sections::Folders& folders) {
    EXPECT_EQ(got.exit, want.exit) << "exit code";
    size_t n = 0;
    while (n < want.frames.size() && n < got.frames.size() && want.frames[n] == got.frames[n]) ++n;
    EXPECT_TRUE(n == want.frames.size() && n == got.frames.size())
        << "pictures: the first of " << want.frames.size() << " (development) and "
        << got.frames.size() << " (release) that differ is picture " << n + 1;
    EXPECT_EQ(got.variables, want.variables) << "the variables at the end";
    for (const auto& [rel, bytes] : want.outputs) {
        auto it = got.outputs.find(rel);
        if (it == got.outputs.end())
            ADD_FAILURE() << rel << " was written by the development engine only";
        else if (want.sections.count(rel) && got.sections.count(rel))
            EXPECT_EQ(save_sections::Compare(Content(bytes), want.sections.at(rel),
                                             Content(it->second), got.sections.at(rel), folders),
                      "")
                << rel;
        else
            EXPECT_TRUE(Content(it->second) == Content(bytes)) << rel << " differs";
    }
    for (const auto& [rel, bytes] : got.outputs)
        if (!want.outputs.count(rel))
            ADD_FAILURE() << rel << " was written by the release engine only";
}

}  // namespace title_cases
