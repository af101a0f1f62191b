// Runs the converter over a small project in a temporary folder (the current directory during
// the run) and reads back what it wrote: the console text, the object files through the
// scramble, and the compiled bodies command by command.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/qk_system.h"
#include "shared/command_table.h"
#include "shared/compiled_command.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "tests/support/temp_folder.h"

namespace conv {

// One element of a compiled parameter.
struct Element {
    uint8_t type = 0;
    std::string text;  // strings and variable names
    double number = 0;
    int32_t value = 0;  // long elements and char bytes
};

struct Command {
    int32_t id = 0;
    std::vector<std::vector<Element>> params;
    uint32_t record = 0;  // record index where the command starts
};

inline bool ReadInt(std::string_view data, size_t* at, int32_t* v) {
    if (*at + 4 > data.size()) return false;
    std::memcpy(v, data.data() + *at, 4);
    *at += 4;
    return true;
}

inline bool ReadText(std::string_view data, size_t* at, std::string* out) {
    int32_t n;
    if (!ReadInt(data, at, &n) || n < 0 || *at + size_t(n) > data.size()) return false;
    out->assign(data.substr(*at, size_t(n)));
    *at += size_t(n);
    return true;
}

inline bool ReadElement(std::string_view data, size_t* at, Element* e) {
    if (*at >= data.size()) return false;
    e->type = uint8_t(data[(*at)++]);
    switch (ElementType(e->type)) {
        case ElementType::kCommand:
        case ElementType::kLong:
            return ReadInt(data, at, &e->value);
        case ElementType::kString:
        case ElementType::kVariable:
            return ReadText(data, at, &e->text);
        case ElementType::kChar:
            if (*at >= data.size()) return false;
            e->value = uint8_t(data[(*at)++]);
            return true;
        case ElementType::kDouble:
            if (*at + 8 > data.size()) return false;
            std::memcpy(&e->number, data.data() + *at, 8);
            *at += 8;
            return true;
        default:
            return false;
    }
}

// The release reader's view of a body: every command a command element, a count, and each
// parameter a count and its elements. False when the body is not exactly that.
inline bool ParseBody(std::string_view body, std::vector<Command>* out) {
    out->clear();
    size_t at = 0;
    uint32_t record = 0;
    while (at < body.size()) {
        Command c;
        Element e, n;
        if (!ReadElement(body, &at, &e) || e.type != uint8_t(ElementType::kCommand)) return false;
        if (!ReadElement(body, &at, &n) || n.type != uint8_t(ElementType::kChar)) return false;
        c.id = e.value;
        c.record = record;
        for (int32_t p = 0; p < n.value; ++p) {
            Element m;
            if (!ReadElement(body, &at, &m) || m.type != uint8_t(ElementType::kChar)) return false;
            auto& param = c.params.emplace_back();
            for (int32_t k = 0; k < m.value; ++k) {
                if (!ReadElement(body, &at, &param.emplace_back())) return false;
            }
        }
        record += uint32_t(c.params.size()) + 2;
        out->push_back(std::move(c));
    }
    return true;
}

struct Entry {
    std::string name;
    int32_t offset = 0, size = 0;
    std::string body;
};

struct Record {
    std::string name, path;
    int32_t index = 0;
};

struct ObjectFile {
    std::string magic;
    int32_t header = 0;
    std::vector<Entry> entries;
    std::vector<Record> labels, functions;
    std::string base;
    std::string content;  // unscrambled
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool ReadRecords(std::string_view d, size_t* at, std::vector<Record>* out) {
    int32_t n;
    if (!ReadInt(d, at, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        Record r;
        if (!ReadText(d, at, &r.name) || !ReadText(d, at, &r.path) || !ReadInt(d, at, &r.index))
            return false;
        out->push_back(r);
    }
    return true;
}

// Reads an object file through the scramble and checks that its header length is exact.
inline bool ReadObject(const std::string& path, ObjectFile* o) {
    std::string stored = ReadBytes(path);
    if (!EncryptionFile::Unscramble(stored, &o->content)) return false;
    std::string_view d = o->content;
    if (d.size() < 11) return false;
    o->magic = std::string(d.substr(0, 3));
    size_t at = 3;
    int32_t n;
    if (!ReadInt(d, &at, &o->header) || !ReadInt(d, &at, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        Entry e;
        if (!ReadText(d, &at, &e.name) || !ReadInt(d, &at, &e.offset) || !ReadInt(d, &at, &e.size))
            return false;
        if (size_t(e.offset) + size_t(e.size) > d.size()) return false;
        e.body = std::string(d.substr(size_t(e.offset), size_t(e.size)));
        o->entries.push_back(e);
    }
    if (o->magic == "QVS") {
        if (!ReadRecords(d, &at, &o->labels) || !ReadRecords(d, &at, &o->functions) ||
            !ReadText(d, &at, &o->base))
            return false;
    }
    return at == size_t(o->header);
}

class Project : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempFolder("qvconv");
        ASSERT_FALSE(dir_.empty());
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        ASSERT_TRUE(QVPath::CurrentDirectory(&engine_dir_));
        engine_dir_ += '\\';
    }
    void TearDown() override {
        QKSystem::SetOutput(nullptr);
        EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
    }

    // A file of the project (Shift-JIS bytes as given); folders are made as needed.
    void Write(const std::string& rel, std::string_view bytes) {
        std::filesystem::path p = std::filesystem::path(dir_) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The engine-form full path of a project file.
    std::string Full(const std::string& rel) const {
        std::string r = rel;
        for (char& c : r) {
            if (c == '/') c = '\\';
        }
        return engine_dir_ + r;
    }
    bool Exists(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::path(dir_) / rel);
    }

    // Runs the converter with these arguments; the console text is kept in out_.
    void Run(std::vector<std::string> args) {
        out_.clear();
        QKSystem::SetOutput([this](std::string_view s) { out_ += s; });
        std::vector<const char*> argv{"QVConverter"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        EXPECT_EQ(QKSystem::Run(int(argv.size()), argv.data(), false), 0);
    }
    bool Succeeded() const { return out_.find("\n結果 : 成功 / エラー 0件") != std::string::npos; }

    // Converts a main.txt alone and gives its compiled commands.
    std::vector<Command> Compile(const std::string& main) {
        Write("main.txt", main);
        Run({"-i", "-a", "-m"});
        ObjectFile o;
        std::vector<Command> commands;
        if (Succeeded() && ReadObject(dir_ + "/script.qvo", &o) && o.entries.size() == 1) {
            EXPECT_TRUE(ParseBody(o.entries[0].body, &commands));
        }
        return commands;
    }

    std::string dir_, old_cwd_, engine_dir_, out_;
};

}  // namespace conv
