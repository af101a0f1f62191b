// Starting the built programs as separate processes: a copy of QuorvelD in a folder of the
// test's own, started from any folder with the environment given, its standard error kept.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/patience.h"

extern char** environ;

namespace programs {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The environment of this process with `changes` applied ("NAME=value" sets, "NAME" removes).
inline std::vector<std::string> Environment(const std::vector<std::string>& changes = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// A private scratch folder, removed with the object.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qv_programs_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A built program copied (hard-linked when it can be) into `dir`, which is made, as `name`.
inline fs::path CopyProgram(const fs::path& program, const fs::path& dir, const char* name) {
    fs::create_directories(dir);
    fs::path copy = dir / name;
    std::error_code ec;
    fs::create_hard_link(program, copy, ec);
    if (ec) fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    return copy;
}

inline fs::path CopyQuorvelD(const fs::path& dir) {
    return CopyProgram(QV_QUORVELD, dir, "QuorvelD");
}

// Starts `program` in the folder `cwd` with `env`, standard error into `errFile`.
inline pid_t Spawn(const fs::path& program, const fs::path& cwd,
                   const std::vector<std::string>& env, const fs::path& errFile) {
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

// The child's exit status; a child ended by a signal gives 128 + the signal, as a shell says it,
// and -1 means it could not be waited for. A wait cut short by a signal to this process is
// started again.
inline int ExitCode(pid_t pid) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

}  // namespace programs
