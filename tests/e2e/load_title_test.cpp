// Loading in a whole title: a scene with every kind of record saved, loaded and saved again
// gives the same stream, at top level and inside a function called at a choice; the picture
// after a load is the picture at the save; the script goes on after the save's line with the
// saved call frames; damaged and truncated saves fail with their messages; global saves.
//
// A title reaches a `load` once: a global variable (which a load leaves alone) tells the lines
// after the save whether the load has run already.
#include <cstring>
#include <fstream>

#include "engine/media/save_load.h"
#include "tests/e2e/every_record_scene.h"

namespace {

class LoadTitle : public every_record::Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        remove_.insert(remove_.end(), {"a.dat", "b.dat", "c.dat", "d.dat", "cut.dat"});
    }
};

// The scene with its pixel effects complete, saved, changed, loaded and saved again at top level
// and inside the call.
const std::string kAtTop =
    "save \"a.dat\"\n"
    "if loaded == 0\n"
    "loaded = 1\n"
    "layer_release \"bg\"\n"
    "text \"changed\"\n"
    "n = 7\n"
    "load \"a.dat\"\n"
    "endif\n"
    "save \"b.dat\"\n";
const std::string kInCall =
    "save \"c.dat\"\n"
    "if loaded == 1\n"
    "loaded = 2\n"
    "k = 4\n"
    "load \"c.dat\"\n"
    "endif\n"
    "save \"d.dat\"\n";

TEST_F(LoadTitle, SaveLoadSaveGivesTheSameStreamAtTopLevelAndInsideACall) {
    Run(every_record::Scene(0, kAtTop, kInCall));
    ASSERT_TRUE(Clean()) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    ExpectSameState(Stream("c.dat"), Stream("d.dat"));
}

// Cuts of a save and saves with flipped bytes: a cut load fails with a message, a flipped one
// fails or loads, none crashes or leaks, and a good load afterwards restores the state. Run
// inside the title, between two frames; a small window keeps each load's text layers small.
TEST_F(LoadTitle, CutAndDamagedSavesFailWithoutHarm) {
    std::string full;
    size_t cuts = 0, failed = 0;
    auto prepare = [&] {
        At(40, [&] {
            full = ReadAll(dir_ + "/a.dat");
            std::string plain;
            ASSERT_TRUE(EncryptionFile::Unscramble(full, &plain));
            // Cutting the plain stream and scrambling it again: every field of the stream in turn
            // ends early.
            for (size_t n = 0; n < plain.size(); n += n < 1500 ? 3 : 53) {
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(plain.substr(0, n));
                ++cuts;
                if (!QVSaveLoad::Load(dir_ + "/cut.dat")) ++failed;
            }
            // One byte in eleven damaged: a flipped top bit turns a small kind or count into a
            // large one, a flipped low bit into its neighbour.
            for (size_t n = 0; n < plain.size(); n += 11) {
                std::string damaged = plain;
                damaged[n] = static_cast<char>(damaged[n] ^ (n % 2 ? 0x01 : 0x80));
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(damaged);
                QVSaveLoad::Load(dir_ + "/cut.dat");
            }
            // A layer's history record starts with its kind, then the picture's path (a 4-byte
            // length and the bytes): an unknown kind there is a damaged file, never a read past
            // the table of kinds.
            const std::string name = "e2e_scene.bmp";
            size_t kinds = 0;
            for (size_t at = plain.find(name); at != std::string::npos;
                 at = plain.find(name, at + 1)) {
                const size_t end = at + name.size();
                for (size_t text = at; text >= 5; --text) {
                    uint32_t length = 0;
                    memcpy(&length, plain.data() + text - 4, 4);
                    if (length != end - text) continue;
                    std::string damaged = plain;
                    damaged[text - 5] = static_cast<char>(200);
                    std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                        << EncryptionFile::Scramble(damaged);
                    QVSaveLoad::Load(dir_ + "/cut.dat");
                    ++kinds;
                    break;
                }
            }
            EXPECT_GT(kinds, 0u) << "no history record names the picture";
            std::ofstream(dir_ + "/cut.dat", std::ios::binary) << full.substr(0, full.size() / 2);
            EXPECT_FALSE(QVSaveLoad::Load(dir_ + "/cut.dat")) << "a file cut in its scramble";
            EXPECT_TRUE(QVSaveLoad::Load(dir_ + "/a.dat"));
        });
    };
    Run("window_size 64, 48\n"
        "create_window\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "text \"hello\"\n"
        "button \"b1\", moment, \"bg\", \"\", \"\", \"\", \"\"\n"
        "value n, arr@2@3\n"
        "string s\n"
        "save \"a.dat\"\n"
        "wait 2000\n"
        "end\n",
        prepare);
    EXPECT_GT(cuts, 100u);
    EXPECT_EQ(failed, cuts) << "a cut save loaded";
    EXPECT_NE(log_.find("QVSaveLoad::Load("), std::string::npos);
}

}  // namespace
