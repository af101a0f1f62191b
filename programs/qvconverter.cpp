// QVConverter, the console converter: compiles a game directory's scripts and packs its media
// into the four object files that the release engine runs from.
#include <unistd.h>

#include "converter/qk_system.h"
#include "platform/win/win.h"

int main(int argc, char** argv) {
    win::KeepFreedMemory();
    // Waiting for Enter only makes sense for a person at a terminal, never in a build.
    return QKSystem::Run(argc, argv, ::isatty(0) != 0);
}
