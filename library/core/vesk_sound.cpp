// The library's sound module: the device, the 64-entry sound table, the sound library module
// (libOrsel, loaded from the program's folder) and static buffers from PCM WAVE data.
#include "library/core/vesk_sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "library/core/critical_section.h"
#include "library/core/log.h"
#include "library/core/orsel_api.h"
#include "library/core/vesk.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_memory.h"
#include "platform/dsound/dsound.h"
#include "platform/file/failure_cause.h"
#include "platform/win/win.h"
#include "shared/path_resolver.h"

namespace VeskSound {
namespace {

// One slot of the sound table. A sound plays either through `instance` or through `buffers`, and
// the playback functions test `instance` first. `file` is set only while a sound is being created.
// The slot is emptied with memset, so every member must stay plain data; a member with a
// constructor, such as a std::string, would be corrupted by it.
struct Entry {
    bool used;
    // TakeEntry sets this to 1 and nothing here raises it, so one Release frees the sound.
    uint32_t refs;
    char fileName[VeskFile::kPathSize];
    // Slots from `bufferCount` on stay null, and so may a slot below it whose duplicate could not
    // be made, so a buffer is tested before use.
    dsound::SoundBuffer* buffers[kMaxBuffers];
    uint32_t bufferCount;
    // The position and the paused flag are kept once per sound, not once per buffer. Only static
    // buffers use them; an instance looks after its own pause.
    uint32_t savedPosition;
    bool paused;
    VFILE file;
    OrselInstance* instance;
};

// State shared by the whole module. A non-null `table` is what marks the module as started:
// Initialize returns at once when it is set, and the failure paths and Finalize set it back to
// null so that a new start is possible.
struct Module {
    Entry* table = nullptr;
    // `ds8` and `ds` point to one object but hold a reference each, so both must be released.
    dsound::DirectSound* ds8 = nullptr;
    dsound::DirectSound* ds = nullptr;  // the DirectSound interface queried from it
    dsound::SoundBuffer* primary = nullptr;
    void* library = nullptr;
    OrselInitializeFn initialize = nullptr;
    OrselUninitializeFn uninitialize = nullptr;
    OrselCreateInstanceFromFileExFn createFromFile = nullptr;
    OrselCreateInstanceFromMemoryFn createFromMemory = nullptr;
    OrselGetLastErrorFn getLastError = nullptr;
    bool started = false;
    std::string loadError;  // why the module is not there, for the cause of a refused sound
    std::string modulePathOverride;
    bool hasOverride = false;
    // Held by the two create functions and Release, so that two threads cannot take the same free
    // entry. It is passed over by the playback functions.
    CCriticalSection lock;
};

// A function-local static is built on first use, so it does not depend on the start order of other
// globals. It outlives Finalize, which is why the lock and the module path override carry over to
// the next Initialize.
Module& S() {
    static Module m;
    return m;
}

// Turns a handle into its entry, or null for a stopped module, an index of 64 or more, or a free
// slot. VSOUND_NONE is 0xFFFFFFFF and so falls out by the range test. A handle is a bare index:
// once its slot is taken again, an old handle reaches the new sound.
Entry* Used(VSOUND sound) {
    if (!S().table || sound >= kTableSize || !S().table[sound].used) return nullptr;
    return &S().table[sound];
}

// The entry's static buffer `index`, or null when the sound has none there.
dsound::SoundBuffer* BufferOf(Entry* e, uint32_t index) {
    // The count keeps callers to the buffers they asked for; the second test keeps the index
    // inside the array whatever the count says.
    if (index >= e->bufferCount || index >= kMaxBuffers) return nullptr;
    return e->buffers[index];
}

// Drops one reference and, at zero, takes down whatever the entry holds. The create functions also
// call it on half-built entries, which works because TakeEntry zeroed the slot: whatever was not
// reached yet is null and is skipped.
void ReleaseEntry(Entry& e) {
    if (e.refs > 0) --e.refs;
    if (e.refs != 0) return;
    if (e.instance) {
        e.instance->Stop();
        e.instance->Release();
    }
    // Walks all 32 slots rather than `bufferCount`, so the result does not depend on the count.
    for (dsound::SoundBuffer*& b : e.buffers) {
        if (b) b->Release();
    }
    // Set only when creation failed after the file was opened; a finished sound has closed it and
    // nulled the handle.
    if (e.file) VeskFile::Close(e.file);
    // Clears `used` as well, which is what gives the slot back to TakeEntry.
    std::memset(&e, 0, sizeof e);
}

// The first free entry, made used with one reference; kTableSize when the table is full.
uint32_t TakeEntry() {
    // The lowest free index wins, so a slot just released may be handed out again by the very next
    // create. The slot counts as used from here on, so a caller that fails later must pass it to
    // ReleaseEntry or it stays taken. Call with the module's lock held.
    for (uint32_t i = 0; i < kTableSize; ++i) {
        Entry& e = S().table[i];
        if (!e.used) {
            std::memset(&e, 0, sizeof e);
            e.used = true;
            e.refs = 1;
            return i;
        }
    }
    return kTableSize;
}

// Builds the number byte by byte, so `p` needs no alignment and the host's byte order does not
// matter: 10 01 00 00 in hex gives 0x110, which is 272.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Static buffer from WAVE data: the "fmt " chunk (PCM only) and the first "data" chunk, walked
// within `size` bytes; the samples are moved to the start of the block. Null when refused.
dsound::SoundBuffer* BufferFromWave(uint8_t* data, uint32_t size, bool hardware) {
    // 12 bytes are the RIFF tag, its length and the WAVE tag. The RIFF length is not read; the
    // walk below is bounded by `size` instead.
    if (!S().ds || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return nullptr;
    dsound::WaveFormat format{};
    bool haveFormat = false;
    uint32_t sampleBytes = 0;
    bool haveData = false;
    // 64 bits wide, so adding a chunk length close to 4 GB cannot wrap round and send the walk
    // back into the block.
    uint64_t at = 12;
    // Goes on only while a whole 8-byte chunk header fits, so `available` below cannot go
    // negative. With `size` 44 and a 16-byte "fmt " chunk at 12, the next header is read at 36,
    // its body starts at 44 and `available` is 0.
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const uint32_t length = ReadLe32(chunk + 4);
        const uint64_t body = at + 8;
        const uint64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A 16-byte PCM "fmt " chunk is shorter than the structure, so the fields it does not
            // fill must read as zero.
            std::memset(&format, 0, sizeof format);
            std::memcpy(&format, data + body,
                        std::min<uint64_t>({length, sizeof format, available}));
            if (format.formatTag != dsound::WAVE_FORMAT_PCM) return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk that claims more than the file holds keeps what is there.
            sampleBytes = static_cast<uint32_t>(std::min<uint64_t>(length, available));
            // Source and destination lie in the same block and may overlap, hence memmove. It
            // overwrites the headers at the front, so the block cannot be parsed a second time.
            std::memmove(data, data + body, sampleBytes);
            haveData = true;
            // The walk must end here because the chunks before this one have been overwritten. It
            // follows that "fmt " has to come before "data"; in the other order `haveFormat` is
            // still false and the sound is refused.
            break;
        }
        at = body + length;
    }
    if (!haveData || !haveFormat) return nullptr;
    // Pan and volume control must be asked for at creation, or SetPan and SetVolume would be
    // refused later. Without `hardware` the buffer is held to software mixing; with it no location
    // is named and the device chooses.
    dsound::BufferDesc desc{dsound::kBufferDescSize32,
                            dsound::DSBCAPS_CTRLPAN | dsound::DSBCAPS_CTRLVOLUME |
                                (hardware ? 0u : dsound::DSBCAPS_LOCSOFTWARE),
                            sampleBytes,
                            0,
                            &format,
                            nullptr};
    dsound::SoundBuffer* buffer = nullptr;
    if (dsound::Failed(S().ds->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Lock may hand out the range in two pieces because a sound buffer is circular. The second
    // pointer is null when one piece covers it all, and the samples are split at `n1` to match.
    if (dsound::Failed(buffer->Lock(0, sampleBytes, &p1, &n1, &p2, &n2, 0))) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(p1, data, n1);
    if (p2) std::memcpy(p2, data + n1, n2);
    buffer->Unlock(p1, n1, p2, n2);
    buffer->SetCurrentPosition(0);
    // DirectSound counts volume as attenuation, so 0 is full volume, not silence. Pan 0 is the
    // centre.
    buffer->SetVolume(0);
    buffer->SetPan(0);
    return buffer;
}

// Buffer 0 from the data, then its duplicates up to the entry's count.
bool FillStaticBuffers(Entry& e, uint8_t* data, uint32_t size, bool hardware) {
    // Only buffer 0 is filled from the samples, and only its failure refuses the sound. The
    // duplicates let the same sound overlap itself, each with its own play position.
    e.buffers[0] = BufferFromWave(data, size, hardware);
    if (!e.buffers[0]) return false;
    for (uint32_t i = 1; i < e.bufferCount; ++i) {
        // The result is not checked: a missing duplicate leaves its index silent while the others
        // still play.
        if (S().ds8) S().ds8->DuplicateSoundBuffer(e.buffers[0], &e.buffers[i]);
    }
    return true;
}

// The sound library's own words are the cause of the failure too.
void LogLibraryError() {
    // Zeroed first and terminated again after the call, so the text is a valid string even when
    // the module has no error function or fills the whole array.
    char text[kOrselErrorSize];
    std::memset(text, 0, sizeof text);
    if (S().getLastError) S().getLastError(text);
    text[sizeof text - 1] = '\0';
    Vesk::LogRed("Orselインターフェースの確保に失敗しました");
    // Printed through "%s" so that a percent sign in the library's message is not taken as a
    // format.
    Vesk::LogRed("%s", text);
    // An empty message must not replace a cause that was recorded earlier.
    if (text[0]) PlatformFile::SetFailureCause(text);
}

// An Ogg Vorbis sound without the module that reads it is read as WAVE data and refused.
void ModuleMissing() {
    PlatformFile::SetFailureCause(
        "Ogg Vorbis を読む音声モジュール libOrsel.so を読み込めませんでした (" + S().loadError +
        ")");
}

void TableFull() {
    PlatformFile::SetFailureCause("サウンドは同時に " + std::to_string(kTableSize) +
                                  " 個までしか作れません (解放されていないサウンドがあります)");
}

// Gives the operating system path of the module, or an empty string when the program's folder
// cannot be found or converted. LoadLibrary turns the empty string into its own error text.
std::string ModulePath() {
    if (S().hasOverride) return S().modulePathOverride;
    char exe[VeskFile::kPathSize];
    const uint32_t n = win::GetModuleFileName(nullptr, exe, sizeof exe);
    // 0 means the call failed, and a length that fills the array means the path was cut off;
    // neither can be used.
    if (n == 0 || n >= sizeof exe) return {};
    std::string dir(exe, n);
    size_t cut = std::string::npos;
    for (size_t i = 0; i < dir.size(); ++i) {
        // The second byte of a Shift_JIS character can be 0x5C, the same value as a backslash. The
        // path is therefore scanned from the front with whole characters skipped; a plain search
        // from the end could cut a folder name in half.
        if (Vesk::IsSjisLeadByte(static_cast<uint8_t>(dir[i])) && i + 1 < dir.size()) {
            ++i;
            continue;
        }
        if (dir[i] == '\\') cut = i;
    }
    // "C:\GAME\a.exe" has its last separator at index 7, which leaves "C:\GAME". A path with no
    // separator means the current folder.
    dir = cut == std::string::npos ? std::string(".") : dir.substr(0, cut);
    std::string os;
    if (!QVPath::ToOsPath(dir + "\\libOrsel.so", &os)) return {};
    return os;
}

// Loads the sound library module once; silent when it is missing or incomplete, but what went
// wrong is kept for the cause of a sound that needed it.
void LoadLibrary() {
    Module& m = S();
    // A module that loaded but lacks an entry point also stops here, as its handle is kept until
    // Finalize closes it.
    if (m.library) return;
    m.loadError.clear();
    const std::string path = ModulePath();
    if (path.empty()) {
        m.loadError = "場所が分かりません";
        return;
    }
    // RTLD_NOW resolves everything at once, so a module with a missing dependency fails here and
    // not in the middle of a sound. RTLD_LOCAL keeps its symbols from being used to resolve those
    // of other modules.
    m.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.library) {
        // Read straight after dlopen, since a later dl call replaces the message.
        const char* why = dlerror();
        m.loadError = why ? why : path;
        return;
    }
    m.initialize = reinterpret_cast<OrselInitializeFn>(dlsym(m.library, "Orsel_Initialize"));
    m.uninitialize = reinterpret_cast<OrselUninitializeFn>(dlsym(m.library, "Orsel_Uninitialize"));
    m.createFromFile = reinterpret_cast<OrselCreateInstanceFromFileExFn>(
        dlsym(m.library, "Orsel_CreateInstanceFromFileEx"));
    m.createFromMemory = reinterpret_cast<OrselCreateInstanceFromMemoryFn>(
        dlsym(m.library, "Orsel_CreateInstanceFromMemory"));
    m.getLastError = reinterpret_cast<OrselGetLastErrorFn>(dlsym(m.library, "Orsel_GetLastError"));
    // The start entry point is called only when all five functions were found, so `started` may be
    // false while `library` is set.
    if (!m.initialize || !m.uninitialize || !m.createFromFile || !m.createFromMemory ||
        !m.getLastError) {
        m.loadError = "必要な関数がそろっていません";
        return;
    }
    // The module receives the address of the device pointer, so `m.ds` must already be valid. This
    // is why Initialize loads the module as its last step.
    m.initialize(0, &m.ds, 0, 0);
    m.started = true;
}

void LogCaps() {
    dsound::DeviceCaps caps{};
    // DirectSound reads the size field to learn which structure it was given, so it must be set
    // before the call.
    caps.size = sizeof caps;
    if (dsound::Failed(S().ds8->GetCaps(&caps))) return;
    Vesk::Log("　■ DirectSoundデバイスの性能をチェック");
    Vesk::LogLineBreak();
    struct Flag {
        uint32_t bit;
        const char* line;
    } static const flags[] = {
        {dsound::DSCAPS_CERTIFIED, "　　・Microsoftでテストされ、認定されている"},
        {dsound::DSCAPS_EMULDRIVER, "　　・DirectSound ドライバがインストールされていない"},
        {dsound::DSCAPS_PRIMARY16BIT,
         "　　・１６ビット サンプリングのプライマリ バッファをサポートする"},
        {dsound::DSCAPS_PRIMARY8BIT,
         "　　・８ビット サンプリングのプライマリ バッファをサポートする"},
        {dsound::DSCAPS_PRIMARYMONO, "　　・モノラルのプライマリ バッファをサポートする"},
        {dsound::DSCAPS_PRIMARYSTEREO, "　　・ステレオのプライマリ バッファをサポートする"},
        {dsound::DSCAPS_SECONDARY16BIT,
         "　　・１６ビット サンプリングでハードウェア ミキシングのセカンダリ サウンド "
         "バッファをサポートする"},
        {dsound::DSCAPS_SECONDARY8BIT,
         "　　・８ビット サンプリングでハードウェア ミキシングのセカンダリ バッファをサポートする"},
        {dsound::DSCAPS_SECONDARYMONO,
         "　　・ハードウェア ミキシングのモノラル セカンダリ バッファをサポートする"},
        {dsound::DSCAPS_SECONDARYSTEREO,
         "　　・ハードウェア ミキシングのステレオ セカンダリ バッファをサポートする"},
    };
    // One line is logged for each flag the device reports; flags that are not in the list go
    // unmentioned.
    for (const Flag& f : flags) {
        if (caps.flags & f.bit) {
            Vesk::Log("%s", f.line);
            Vesk::LogLineBreak();
        }
    }
    // Byte counts are shown in units of 1024: 65536 bytes are logged as 64.000KB.
    const double k = 1.0 / 1024.0;
    Vesk::Log("　　　最小サンプリング レート [%.3lfKHz]", caps.minSecondarySampleRate * k);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大サンプリング レート [%.3lfKHz]", caps.maxSecondarySampleRate * k);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大ハードウェアミキシング可能数 [%u] ", caps.maxHwMixingAllBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大スタティックバッファ数 [%u] ", caps.maxHwMixingStaticBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大ストリーミングバッファ数 [%u] ", caps.maxHwMixingStreamingBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大３Ｄバッファ数 [%u] ", caps.maxHw3DAllBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大３Ｄスタティックバッファ数 [%u] ", caps.maxHw3DStaticBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大３Ｄストリーミングバッファ数 [%u] ", caps.maxHw3DStreamingBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　最大スタティックバッファメモリ容量 [%.3lfKB] ", caps.totalHwMemBytes * k);
    Vesk::LogLineBreak();
    Vesk::Log("　　　空きメモリ容量 [%.3lfKB] ", caps.freeHwMemBytes * k);
    Vesk::LogLineBreak();
    Vesk::Log("　　　ハードウェアスタティックバッファへのデータ転送速度 [%uKB/s] ",
              caps.unlockTransferRateHwBuffers);
    Vesk::LogLineBreak();
    Vesk::Log("　　　ソフトウェアミキシングの必要なプロセッサ時間 [%u%%] ",
              caps.playCpuOverheadSwBuffers);
    Vesk::LogLineBreak();
}

// Releases what Initialize made so far, after a failed step.
void ReleaseDevice() {
    Module& m = S();
    // The primary buffer goes before the device that made it. The two device pointers then give
    // back one reference each, and the nulls make a second call harmless.
    if (m.primary) m.primary->Release();
    if (m.ds) m.ds->Release();
    if (m.ds8) m.ds8->Release();
    m.primary = nullptr;
    m.ds = m.ds8 = nullptr;
}

// Undoes everything Initialize has done so far and returns false, so that a failed step can be
// written as `return Fail(...)`. Nulling the table lets a later Initialize start afresh.
bool Fail(const char* text) {
    Vesk::LogRed("%s", text);
    Vesk::LogLineBreak();
    ReleaseDevice();
    delete[] S().table;
    S().table = nullptr;
    return false;
}

}  // namespace

// Builds up in a fixed order: table, device, cooperative level, primary buffer, then the sound
// library module. A failure before the module undoes the earlier steps. A module that does not
// load is no failure: the result is still true and WAVE sounds can be played.
bool Initialize() {
    Module& m = S();
    if (m.table) return true;
    Vesk::LogTitle("VeskSoundクラスの初期化");
    Vesk::LogLineBreak();
    Vesk::LogBold("サウンド用メモリ確保");
    Vesk::LogLineBreak();
    // The empty parentheses zero every entry, so all slots start out free. Without nothrow a
    // failed allocation would throw and the test below would never see null.
    m.table = new (std::nothrow) Entry[kTableSize]();
    if (!m.table) {
        Vesk::LogRed("　　　サウンド用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    if (dsound::Failed(dsound::CreateDirectSound8(&m.ds8)))
        return Fail("　エラー : DirectSound8オブジェクトの生成に失敗");
    Vesk::Log("　■ DirectSound8オブジェクトを生成");
    Vesk::LogLineBreak();
    m.ds = m.ds8;  // one object serves both interfaces
    // Balances the separate Release of `ds` in ReleaseDevice.
    m.ds->AddRef();
    Vesk::Log("　■ DirectSoundオブジェクトを取得");
    Vesk::LogLineBreak();
    if (dsound::Failed(m.ds8->Initialize(nullptr)))
        return Fail("  エラー : DirectSoundオブジェクトの生成に失敗");
    Vesk::Log("　■ DirectSoundオブジェクトを初期化");
    Vesk::LogLineBreak();
    void* window = Vesk::GetWindowHandle();
    // DirectSound asks for the priority level before it lets a program compact memory or set the
    // primary format. The normal level is accepted as a fallback; SetFormat may then fail, which
    // is only logged.
    if (dsound::Succeeded(m.ds->SetCooperativeLevel(window, dsound::DSSCL_PRIORITY))) {
        Vesk::Log("　■ 協調レベルを 優先レベル に設定");
        Vesk::LogLineBreak();
        if (dsound::Failed(m.ds->Compact())) {
            Vesk::LogRed("　エラー : メモリのコンパクションに失敗");
        } else {
            Vesk::Log("　■ メモリのコンパクションを実行");
        }
        Vesk::LogLineBreak();
    } else if (dsound::Succeeded(m.ds->SetCooperativeLevel(window, dsound::DSSCL_NORMAL))) {
        Vesk::Log("　■ 協調レベルを 通常レベル に設定");
        Vesk::LogLineBreak();
    } else {
        return Fail("　エラー : 協調レベルの設定に失敗");
    }
    // DirectSound wants a primary buffer described with size 0 and no format; the format is set
    // afterwards through SetFormat.
    dsound::BufferDesc desc{
        dsound::kBufferDescSize32, dsound::DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, nullptr};
    if (dsound::Failed(m.ds->CreateSoundBuffer(&desc, &m.primary, nullptr))) {
        Vesk::Log("　エラー : プライマリサウンドバッファの生成に失敗");
        Vesk::LogLineBreak();
        ReleaseDevice();
        delete[] m.table;
        m.table = nullptr;
        return false;
    }
    Vesk::Log("　■ プライマリサウンドバッファを生成");
    Vesk::LogLineBreak();
    // 16-bit stereo at 44100 Hz: 2 channels of 2 bytes make 4 bytes per frame, and 44100 times 4
    // is 176400 bytes a second.
    const dsound::WaveFormat format{dsound::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    if (dsound::Failed(m.primary->SetFormat(&format))) {
        Vesk::Log("　エラー : プライマリサウンドバッファのフォーマットを設定\n");
        Vesk::LogLineBreak();
    }
    LogCaps();
    // The module is loaded by its full path in the program's folder, so the current directory
    // is left as the title has it.
    LoadLibrary();
    Vesk::LogLineBreak();
    return true;
}

// Takes things down in the reverse of their dependence: sounds first, then the module whose code
// their instances run in, then the device that both use. Closing the module earlier would leave
// the instances calling unloaded code.
void Finalize() {
    Module& m = S();
    if (!m.table) return;
    Vesk::LogTitle("VeskSoundクラスの解放");
    Vesk::LogLineBreak();
    for (uint32_t i = 0; i < kTableSize; ++i) {
        Entry& e = m.table[i];
        if (!e.used) continue;
        e.refs = 1;  // released whatever its count
        ReleaseEntry(e);
        Vesk::Log("Sound Destroy [ No.%u ]", i);
        Vesk::LogLineBreak();
    }
    delete[] m.table;
    m.table = nullptr;
    if (m.library) {
        if (m.uninitialize) m.uninitialize();
        dlclose(m.library);
    }
    m.library = nullptr;
    m.initialize = nullptr;
    m.uninitialize = nullptr;
    // The create functions test these pointers to decide whether the module can be used, so none
    // may survive the dlclose.
    m.createFromFile = nullptr;
    m.createFromMemory = nullptr;
    m.getLastError = nullptr;
    m.started = false;
    ReleaseDevice();
    Vesk::LogLineBreak();
}

void GetDirectSound(dsound::DirectSound** out) {
    if (!out) return;
    *out = S().ds8;
    if (*out) (*out)->AddRef();
}

// Takes a slot, opens the file and then follows one of two ways: the sound library makes an
// instance, or the file is read whole and copied into static buffers. Every failure after
// TakeEntry goes through ReleaseEntry, which frees the slot and closes the file if it is open.
VSOUND CreateFromFile(const char* fileName, uint8_t flag, bool useLibrary, bool hardware,
                      uint32_t bufferCount) {
    Module& m = S();
    if (!m.table || !fileName) return VSOUND_NONE;
    CCriticalSectionLock guard(m.lock);
    Vesk::LogBlue("VeskSound::CreateFromFile");
    Vesk::Log(" : %s : ", fileName);
    const uint32_t index = TakeEntry();
    if (index == kTableSize) {
        Vesk::LogRed("空きサウンドが見つかりませんでした");
        TableFull();
        Vesk::LogLineBreak();
        return VSOUND_NONE;
    }
    Entry& e = m.table[index];
    Vesk::Log("[ No.%u ] : ", index);
    // Held to the size of the `buffers` array: a request for 100 becomes 32.
    e.bufferCount = std::min(bufferCount, kMaxBuffers);
    e.file = VeskFile::Open(fileName, true);
    if (!e.file) {
        Vesk::LogRed("ファイル読み込みに失敗しました");
        Vesk::LogLineBreak();
        ReleaseEntry(e);
        return VSOUND_NONE;
    }
    // When the library was asked for but is not loaded, the sound falls through to the WAVE
    // reader. A real WAVE file then still plays; other data is refused there.
    if (useLibrary && m.createFromFile) {
        // The library opens the path by itself and is told where the sound starts and how long it
        // is; the handle opened here only supplies those values.
        e.instance = m.createFromFile(e.file->path, e.file->baseOffset, e.file->size, flag);
        if (!e.instance) {
            LogLibraryError();
            Vesk::LogLineBreak();
            ReleaseEntry(e);  // closes the file
            return VSOUND_NONE;
        }
    } else {
        const uint32_t size = VeskFile::GetSize(e.file);
        // At least one byte is asked for, so that null means only that memory ran out. An empty
        // file goes on and is refused by the WAVE reader.
        uint8_t* block = static_cast<uint8_t*>(Vesk::MemAlloc(size ? size : 1));
        if (!block) {
            Vesk::LogRed("メモリ確保に失敗しました [%dKB]", static_cast<int>(size / 1024));
            Vesk::LogLineBreak();
            ReleaseEntry(e);
            return VSOUND_NONE;
        }
        const uint32_t got = VeskFile::Read(e.file, size, block);
        // A short read is refused before the data is parsed.
        const bool ok = got == size && FillStaticBuffers(e, block, size, hardware);
        // Freed on success too, because the samples have been copied into the sound buffers by
        // now.
        Vesk::MemFree(block);
        if (!ok) {
            // Names the missing module as the cause, since a refusal by the WAVE reader would not
            // explain why an Ogg Vorbis sound failed.
            if (useLibrary) ModuleMissing();
            Vesk::LogLineBreak();
            ReleaseEntry(e);
            return VSOUND_NONE;
        }
    }
    Vesk::LogGreen("Success!");
    VeskFile::Close(e.file);
    // Must be nulled after the close, or ReleaseEntry would close the same file again when the
    // sound is released.
    e.file = nullptr;
    // Copies at most one byte less than the array holds; the last byte is still zero from
    // TakeEntry, so a long name is cut but terminated.
    std::strncpy(e.fileName, fileName, sizeof e.fileName - 1);
    Vesk::LogLineBreak();
    return index;
}

// Follows the same steps as CreateFromFile without a file: the library gets the caller's block
// directly, while the WAVE way works on a private copy that is freed before returning.
VSOUND CreateFromMemory(const void* block, uint32_t size, uint8_t flag, bool useLibrary,
                        bool hardware, uint32_t bufferCount) {
    Module& m = S();
    if (!m.table) return VSOUND_NONE;
    CCriticalSectionLock guard(m.lock);
    Vesk::LogBlue("VeskSound::CreateFromMemory");
    Vesk::Log(" : ");
    const uint32_t index = TakeEntry();
    if (index == kTableSize) {
        Vesk::LogRed("空きサウンドが見つかりませんでした");
        TableFull();
        Vesk::LogLineBreak();
        return VSOUND_NONE;
    }
    Entry& e = m.table[index];
    Vesk::Log("[ No.%u ] : ", index);
    e.bufferCount = std::min(bufferCount, kMaxBuffers);
    if (!block) {
        // No bytes (a name its pack lacks): an unreadable file, whoever would have read it.
        Vesk::LogRed("ファイル読み込みに失敗しました");
        Vesk::LogLineBreak();
        ReleaseEntry(e);
        return VSOUND_NONE;
    }
    if (useLibrary && m.createFromMemory) {
        e.instance = m.createFromMemory(block, size, flag);
        if (!e.instance) {
            LogLibraryError();
            Vesk::LogLineBreak();
            ReleaseEntry(e);
            return VSOUND_NONE;
        }
    } else {
        // The WAVE reader moves the samples within its block: work on a copy.
        uint8_t* copy = static_cast<uint8_t*>(Vesk::MemAlloc(size ? size : 1));
        if (!copy) {
            if (!copy) Vesk::LogRed("メモリ確保に失敗しました [%dKB]", int(size / 1024));
            Vesk::MemFree(copy);
            Vesk::LogLineBreak();
            ReleaseEntry(e);
            return VSOUND_NONE;
        }
        std::memcpy(copy, block, size);
        const bool ok = FillStaticBuffers(e, copy, size, hardware);
        Vesk::MemFree(copy);
        if (!ok) {
            if (useLibrary) ModuleMissing();
            Vesk::LogLineBreak();
            ReleaseEntry(e);
            return VSOUND_NONE;
        }
    }
    std::strcpy(e.fileName, "CreateFromMemory");
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return index;
}

void Release(VSOUND sound) {
    CCriticalSectionLock guard(S().lock);
    Entry* e = Used(sound);
    if (!e) return;
    ReleaseEntry(*e);
    Vesk::LogRed("VeskSound::Release");
    Vesk::Log(" : [ No.%u ]", sound);
    Vesk::LogLineBreak();
}

// Null buffers and failed status queries answer false, the same as a sound that has ended.
bool IsPlay(VSOUND sound, uint32_t buffer) {
    Entry* e = Used(sound);
    if (!e) return false;
    if (e->instance) return e->instance->IsPlay();
    dsound::SoundBuffer* b = BufferOf(e, buffer);
    uint32_t status = 0;
    return b && dsound::Succeeded(b->GetStatus(&status)) && (status & dsound::DSBSTATUS_PLAYING);
}

// A library sound receives `following`; a static buffer ignores it and plays without the looping
// flag. Starting a static buffer also cancels a pending pause, so the next Pause stops it instead
// of resuming.
void Play(VSOUND sound, uint32_t buffer, int32_t following) {
    Entry* e = Used(sound);
    if (!e) return;
    if (e->instance) return e->instance->Play(following, 0);
    dsound::SoundBuffer* b = BufferOf(e, buffer);
    if (!b) return;
    e->savedPosition = 0;
    e->paused = false;
    b->Play(0, 0, 0);
}

void Stop(VSOUND sound, uint32_t buffer) {
    Entry* e = Used(sound);
    if (!e) return;
    if (e->instance) return e->instance->Stop();
    dsound::SoundBuffer* b = BufferOf(e, buffer);
    if (!b) return;
    b->Stop();
    // Stopping a DirectSound buffer leaves its position where it was, so it must be rewound for
    // the next Play to begin at the start.
    b->SetCurrentPosition(0);
    e->savedPosition = 0;
    e->paused = false;
}

// For a static buffer this is a toggle that goes by the entry's `paused` flag alone and does not
// ask whether the buffer is playing.
void Pause(VSOUND sound, uint32_t buffer) {
    Entry* e = Used(sound);
    if (!e) return;
    if (e->instance) return e->instance->Pause();
    dsound::SoundBuffer* b = BufferOf(e, buffer);
    if (!b) return;
    if (e->paused) {
        e->paused = false;
        b->SetCurrentPosition(e->savedPosition);
        b->Play(0, 0, 0);
    } else {
        e->paused = true;
        uint32_t play = 0;
        // Read before the Stop below. If the query fails, `play` stays 0 and the sound resumes
        // from its start.
        b->GetCurrentPosition(&play, nullptr);
        e->savedPosition = play;
        b->Stop();
    }
}

void SetVolume(VSOUND sound, float volume, uint32_t buffer) {
    Entry* e = Used(sound);
    if (!e) return;
    // The instance takes the percentage as it is; a static buffer needs it converted to
    // DirectSound's own scale, and SetPan below makes the same split.
    if (e->instance) return e->instance->SetVolume(volume);
    if (dsound::SoundBuffer* b = BufferOf(e, buffer))
        b->SetVolume(dsound::VolumeFromPercent(volume));
}

void SetPan(VSOUND sound, float pan, uint32_t buffer) {
    Entry* e = Used(sound);
    if (!e) return;
    if (e->instance) return e->instance->SetPan(pan);
    if (dsound::SoundBuffer* b = BufferOf(e, buffer)) b->SetPan(dsound::PanFromPercent(pan));
}

}  // namespace VeskSound

namespace VeskSound::test {

// The path is copied, so the caller's string need not outlive the call. ModulePath reads it only
// while the module is being loaded, so a module already loaded stays.
void SetModulePath(const char* osPath) {
    S().hasOverride = osPath != nullptr;
    S().modulePathOverride = osPath ? osPath : "";
}
bool ModuleLoaded() {
    return S().library != nullptr;
}
// May be false while ModuleLoaded is true, when the module was opened but lacks one of its
// functions.
bool ModuleStarted() {
    return S().started;
}
// Static sounds need no wait, because their buffers are full by the time the create function
// returns.
void WaitCued() {
    if (!S().table) return;
    for (uint32_t i = 0; i < kTableSize; ++i)
        if (S().table[i].used && S().table[i].instance) S().table[i].instance->WaitCued();
}

}  // namespace VeskSound::test
