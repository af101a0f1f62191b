// Fuzz target: sounds read from files, as a title has them: Ogg Vorbis through the sound library
// module over a byte range of a file, and PCM WAVE into static buffers from a path, each a plain
// file or a member of an archive with other bytes before and after it. The first byte picks the
// kind, the place and how many bytes lie before the member; the rest is the sound. An Ogg range
// must decode exactly as the same bytes in memory: the reader never strays outside its range.
// What libvorbisfile itself loses in a failed open is given back (vorbis_leaks.h), so the leak
// check stays on.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/sound_play.h"
#include "fuzz/vorbis_leaks.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_sound.h"
#include "platform/dsound/dsound_ogg.h"

namespace {

// The target's folder under TMPDIR, entered only while an input runs (the corpus paths given
// relative to where the fuzzer started keep working) and removed when the fuzzer exits.
std::string g_work;
int g_start = -1;

void RemoveWorkFolder() {
    std::error_code ec;
    if (!g_work.empty()) std::filesystem::remove_all(g_work, ec);
}

void Write(const char* name, const std::string& bytes) {
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

// Both readers give the same format and the same frames, also after a rewind.
void ExpectSameDecoding(const std::string& sound, const char* path, uint64_t offset) {
    std::string error;
    vorbis_leaks::Begin();
    auto file = dsound::OggReader::OpenFile(path, offset, sound.size(), &error);
    vorbis_leaks::End(!file);
    vorbis_leaks::Begin();
    auto memory = dsound::OggReader::OpenMemory(sound.data(), sound.size(), &error);
    vorbis_leaks::End(!memory);
    if (!file != !memory) __builtin_trap();
    if (!file) return;
    if (file->Channels() != memory->Channels() || file->Rate() != memory->Rate()) __builtin_trap();
    const size_t chunk = 4096 * size_t(file->Channels());
    std::vector<int16_t> a(chunk), b(chunk);
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 16; ++n) {
            const int32_t got = file->Read(a.data(), 4096);
            if (got != memory->Read(b.data(), 4096)) __builtin_trap();
            if (got <= 0) break;
            if (std::memcmp(a.data(), b.data(), size_t(got) * file->Channels() * 2) != 0)
                __builtin_trap();
        }
        if (file->Rewind() != memory->Rewind()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorbis_leaks::Install();
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the null device, pulled by the target itself
    VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_sound_fuzz_XXXXXX";
    g_start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_start < 0 || !::mkdtemp(pattern.data())) return 1;
    g_work = pattern;
    std::atexit(RemoveWorkFolder);
    return VeskFile::Initialize() && VeskSound::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool ogg = (data[0] & 1) == 0, member = (data[0] & 2) != 0;
    const std::string sound(reinterpret_cast<const char*>(data + 1), size - 1);
    if (::chdir(g_work.c_str()) != 0) std::abort();
    const char* name = ogg ? "member.ogg" : "member.wav";
    uint64_t offset = 0;
    if (member) {
        // The member lies between copies of its own bytes, so a read outside it would find
        // pages that decode.
        const std::string before = sound.substr(0, size_t(data[0] >> 2) * 61 % (sound.size() + 1));
        offset = before.size();
        Write("pack.bin", before + sound + sound);
        VeskArchiveRecord record{};
        std::snprintf(record.name, sizeof record.name, "%s", name);
        record.crc = VeskFile::Crc32(ogg ? "MEMBER.OGG" : "MEMBER.WAV", 10);
        record.offset = uint32_t(offset);
        record.size = uint32_t(sound.size());
        if (!VeskFile::MountArchive(0, "pack.bin", &record, 1)) std::abort();
    } else {
        Write(name, sound);
    }
    if (ogg) {
        ExpectSameDecoding(sound, member ? "pack.bin" : name, offset);
        vorbis_leaks::Begin();
        const VSOUND s = VeskSound::CreateFromFile(name, 0, true, false, 1);
        vorbis_leaks::End(s == VSOUND_NONE);
        PlayBriefly(s, 1);
    } else {
        const uint32_t buffers = 1 + data[0] % 3;
        PlayBriefly(VeskSound::CreateFromFile(name, 0, false, false, buffers), buffers);
    }
    VeskFile::UnmountArchive(0);
    std::remove("pack.bin");
    std::remove(name);
    if (::fchdir(g_start) != 0) std::abort();
    return 0;
}
