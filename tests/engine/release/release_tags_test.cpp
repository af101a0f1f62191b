// The release engine's tags of places whose development message carries another number: the
// steps of saves and loads, and the n-th sound out of range.
#include <gtest/gtest.h>

#include "engine/media/save_load.h"
#include "engine/media/sound.h"
#include "engine/script/reporters.h"

namespace {

std::string TagOf(bool (*report)(const char*), const char* message) {
    QVDebugLog::Open();
    report(message);
    return QVDebugLog::GetText();
}

// A save's tag takes the odd number below an even one and keeps an odd one; a load's tag is one
// lower, but for the first screen transition of a replayed history, two lower.
TEST(ReleaseTags, SaveAndLoadStepsGiveTheirTags) {
    const struct {
        bool load;
        const char* message;
        const char* tag;
    } cases[] = {
        {false, "QVSaveLoad::Save(2-2) 実行中スクリプトが無効\n", "QVSaveLoad::Save(2-1)\n"},
        {false, "QVSaveLoad::SaveFont(2) フォントデータのセーブに失敗\n",
         "QVSaveLoad::SaveFont(1)\n"},
        {false, "QVSaveLoad::Save(7-11) 範囲ボタン範囲のセーブに失敗\n",
         "QVSaveLoad::Save(7-11)\n"},
        {false, "QVSaveLoad::Save(10-14) 関数スタックデータのセーブに失敗\n",
         "QVSaveLoad::Save(10-13)\n"},
        {true, "QVSaveLoad::Load(1-2) スクリプト数のロードに失敗\n", "QVSaveLoad::Load(1-1)\n"},
        {true, "QVSaveLoad::Load(3-3-62) スクリーンフェードに失敗\n", "QVSaveLoad::Load(3-3-61)\n"},
        {true, "QVSaveLoad::Load(3-3-65) スクリーンサークルインに失敗\n",
         "QVSaveLoad::Load(3-3-63)\n"},
        {true, "QVSaveLoad::Load(3-3-67) スクリーンサークルアウトに失敗\n",
         "QVSaveLoad::Load(3-3-66)\n"},
        {true, "QVSaveLoad::Load(3-3-83) 不正なレイヤー ID がファイル中に含まれていた\n",
         "QVSaveLoad::Load(3-3-82)\n"},
        {true, "QVSaveLoad::LoadGlobal(5) ファイルクローズに失敗\n", "QVSaveLoad::LoadGlobal(4)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagOf(c.load ? QVSaveLoad::LoadFailed : QVSaveLoad::SaveFailed, c.message), c.tag)
            << c.message;
    }
}

TEST(ReleaseTags, TheNthSoundOutOfRange) {
    QVSound::ReleaseAll(false);
    QVDebugLog::Open();
    QVSoundEntry entry;
    EXPECT_FALSE(QVSound::Search(0, entry));
    EXPECT_EQ(QVDebugLog::GetText(), "QVSound::Search(1)\n");
}

}  // namespace
