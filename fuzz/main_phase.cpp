// Fuzz target: arbitrary bytes as "main.txt" of a whole run of the development engine, past
// `create_window` into the frames where every command handler runs: a few hundred frames of
// layers, texts, widgets, sounds, saves and loads, with keys and clicks, in a scratch folder with
// the pictures and sounds the seeds name. Errors are expected; a crash, a hang, a leak or a
// sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz/title_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    title_host::Files files;
    title_host::AddMedia(files);
    files["main.txt"].assign(reinterpret_cast<const char*>(data), size);
    title_host::Refill(title_host::Scratch().title, files);
    title_host::Play("QuorvelD", QV_ORSEL_MODULE);
    return 0;
}
