// Fuzz target: the Ogg Vorbis reader of the sound library module over arbitrary bytes in memory:
// open (headers, channels, rate and the declared length checked against the size limit), read
// a bounded number of frames, rewind and read again, and convert what was read to the output
// rate as the module does. What libvorbisfile itself loses in a failed open is given back
// (vorbis_leaks.h), so the leak check stays on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/vorbis_leaks.h"
#include "platform/dsound/dsound_ogg.h"
#include "platform/dsound/dsound_resample.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorbis_leaks::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    vorbis_leaks::Begin();
    auto reader = dsound::OggReader::OpenMemory(data, size, &error);
    vorbis_leaks::End(!reader);
    if (!reader) return 0;
    const uint32_t channels = reader->Channels();
    std::vector<int16_t> chunk(size_t(4096) * channels);
    dsound::RateConverter converter;
    const bool convert = converter.Open(channels, reader->Rate());
    std::vector<int16_t> out;
    for (int pass = 0; pass < 2; ++pass) {
        uint64_t frames = 0;
        for (int32_t n; frames < (1u << 18) && (n = reader->Read(chunk.data(), 4096)) > 0;) {
            frames += uint64_t(n);
            out.clear();
            if (convert) converter.Convert(chunk.data(), uint32_t(n), &out);
        }
        if (!reader->Rewind()) break;
    }
    return 0;
}
