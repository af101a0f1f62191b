// A title as an author ships it: converted where it was written, then run by QuorvelR in a folder
// of its own on another machine, with the pictures the packs do not take (TGA, DDS, ".jpeg")
// beside the object files. It must read them there, not from the folder it was converted in
// (gone by then), and show what QuorvelD showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/program_runner.h"

namespace {

using namespace programs;

void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// 0xAARRGGBB of a picture's pixel: bands that tell the three pictures and their halves apart.
uint32_t Pixel(int picture, int x, int y) {
    return 0xFF000000u | uint32_t(60 * picture + (x < 16 ? 0 : 40)) << 16 |
           uint32_t(y < 12 ? 200 : 90) << 8 | uint32_t(30 + 50 * picture);
}

// An uncompressed 32-bit TGA, rows from the top.
std::string Tga(int picture) {
    std::string f(2, '\0');
    f += char(2);
    f += std::string(9, '\0');
    Put16(f, 32);
    Put16(f, 24);
    f += char(32);
    f += char(0x28);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) Put32(f, Pixel(picture, x, y));
    return f;
}

// An uncompressed A8R8G8B8 DDS.
std::string Dds(int picture) {
    std::string f = "DDS ";
    Put32(f, 124);
    Put32(f, 0x100F);  // caps, height, width, pitch, pixel format
    Put32(f, 24);
    Put32(f, 32);
    Put32(f, 32 * 4);
    f += std::string(4 * 13, '\0');  // depth, mip levels, reserved
    Put32(f, 32);
    Put32(f, 0x41);  // RGB with alpha
    Put32(f, 0);
    Put32(f, 32);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(f, mask);
    Put32(f, 0x1000);
    f += std::string(4 * 4, '\0');
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) Put32(f, Pixel(picture, x, y));
    return f;
}

// A BMP of 24 bits, rows from the bottom (the converter packs it).
std::string Bmp(int picture) {
    std::string f = "BM";
    Put32(f, 54 + 32 * 24 * 3);
    Put32(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, 32);
    Put32(f, 24);
    Put16(f, 1);
    Put16(f, 24);
    f += std::string(24, '\0');
    for (int y = 23; y >= 0; --y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = Pixel(picture, x, y);
            f += char(p & 0xFF);
            f += char(p >> 8 & 0xFF);
            f += char(p >> 16 & 0xFF);
        }
    return f;
}

constexpr char kScript[] =
    "create_window;\n"
    "layer \"a\", 1, \"pict\\a.tga\";\n"
    "layer_show \"a\", 0, 0, 0, 0;\n"
    "layer \"b\", 2, \"pict\\b.dds\";\n"
    "layer_show \"b\", 40, 0, 0, 0;\n"
    "layer \"c\", 3, \"pict\\c.jpeg\";\n"
    "layer_show \"c\", 0, 30, 0, 0;\n"
    "layer \"d\", 4, \"pict\\d.bmp\";\n"
    "layer_show \"d\", 40, 30, 0, 0;\n"
    "wait 300;\n"
    "save_screen \"shot.bmp\", bmp;\n"
    "end;\n";

TEST(ShippedTitle, RunsFromItsOwnFolderWithTheUnpackedPicturesBesideIt) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path author = scratch.path() / "author", player = scratch.path() / "player";
    fs::create_directories(author / "pict");
    Write(author / "main.txt", kScript);
    Write(author / "pict" / "a.tga", Tga(1));
    Write(author / "pict" / "b.dds", Dds(2));
    Write(author / "pict" / "d.bmp", Bmp(4));
    Write(author / "pict" / "c.bmp", Bmp(3));
    const std::string jpeg = "ffmpeg -nostdin -loglevel error -y -i '" +
                             (author / "pict" / "c.bmp").string() + "' -q:v 2 '" +
                             (author / "pict" / "c.jpeg").string() + "' </dev/null";
    ASSERT_EQ(std::system(jpeg.c_str()), 0);
    fs::remove(author / "pict" / "c.bmp");
    const std::vector<std::string> env =
        Environment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                     "XDG_RUNTIME_DIR=" + scratch.path().string()});

    const fs::path develop = CopyQuorvelD(author);
    ASSERT_EQ(ExitCode(Spawn(develop, author, env, scratch.path() / "d.txt")), 0)
        << Read(scratch.path() / "d.txt") << Read(author / "DebugLog.txt");
    ASSERT_TRUE(fs::exists(author / "shot.bmp"));
    // The converter packs the BMP and warns of the three pictures it leaves out.
    const fs::path converted = scratch.path() / "c.txt";
    const std::string convert = "cd '" + author.string() + "' && '" QV_QVCONVERTER "' > '" +
                                converted.string() + "' 2>&1 </dev/null";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const std::string said = Read(converted);
    for (const char* name : {"pict\\a.tga", "pict\\b.dds", "pict\\c.jpeg"})
        EXPECT_NE(said.find(std::string("\"") + name + "\" は image.qvo に入りません"),
                  std::string::npos)
            << name;
    EXPECT_NE(said.find("結果 : 成功 / エラー 0件 / 警告 3件"), std::string::npos);

    // The player's copy: the object files, the engine and the pictures no pack holds; the author's
    // folder has lost its pictures by then.
    fs::create_directories(player / "pict");
    for (const char* f : {"script.qvo", "image.qvo"}) fs::copy_file(author / f, player / f);
    for (const char* f : {"a.tga", "b.dds", "c.jpeg"})
        fs::copy_file(author / "pict" / f, player / "pict" / f);
    fs::rename(author / "pict", author / "moved");
    // Started from another folder, as from a desktop launcher: its own folder is what counts.
    const fs::path release = CopyProgram(QV_QUORVELR, player, "QuorvelR");
    EXPECT_EQ(ExitCode(Spawn(release, scratch.path(), env, scratch.path() / "r.txt")), 0)
        << Read(scratch.path() / "r.txt");
    EXPECT_FALSE(fs::exists(player / "Error.dmp"));
    ASSERT_TRUE(fs::exists(player / "shot.bmp"));
    EXPECT_TRUE(Read(player / "shot.bmp") == Read(author / "shot.bmp"))
        << "QuorvelR shows other pictures than QuorvelD";
}

}  // namespace
