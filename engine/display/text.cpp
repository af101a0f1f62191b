// The text table, the default style and the per-frame update of every text.
#include "engine/display/text.h"

#include "engine/script/reporters.h"
#include "engine/script/system.h"

std::string* QVTextStyle::HyphenSet(uint32_t set) {
    switch (set) {
        case kKinsokuBegin:
            return &beginLine;
        case kKinsokuEnd:
            return &endLine;
        case kKinsokuHanging:
            return &hanging;
        default:
            return nullptr;
    }
}

QVTextMap& QVText::Table() {
    static QVTextMap texts;
    return texts;
}

QVTextStyle& QVText::DefaultStyle() {
    static QVTextStyle style;
    return style;
}

void QVText::InitDefaultStyle() {
    QVTextStyle& s = DefaultStyle();
    s.font.Release();
    s.rubyFont.Release();
    s = QVTextStyle{};
    s.font.face = "ＭＳ ゴシック";
    s.font.size = 25;
    s.rubyFont.face = "ＭＳ ゴシック";
    s.rubyFont.size = 10;
    s.lineSize = static_cast<float>(QVSystem::State().width);
    s.beginLine = kDefaultBeginLine;
    s.endLine = kDefaultEndLine;
    s.hanging = kDefaultHanging;
    QVClickWait::ResetAll();
}

// Copies the default style in the order fonts and colours depend on one another: a font is made
// before the fields after it, and a failed font ends the copy.
static bool CopyDefaultStyle(QVTextLayer& t) {
    const QVTextStyle& s = QVText::DefaultStyle();
    if (!t.font.CreateFont(s.font.face, s.font.size, s.font.bold, s.font.italic)) {
        ReportInternalError("QVText::Create(4) フォントの作成に失敗\n");
        return false;
    }
    t.color = s.color;
    t.antialias = s.antialias;
    if (!t.rubyFont.CreateFont(s.rubyFont.face, s.rubyFont.size, s.rubyFont.bold,
                               s.rubyFont.italic)) {
        ReportInternalError("QVText::Create(6) ルビフォントの作成に失敗\n");
        return false;
    }
    t.rubyColor = s.rubyColor;
    t.rubyOffset = s.rubyOffset;
    t.rubyAntialias = s.rubyAntialias;
    t.rubyArrangement = s.rubyArrangement;
    t.rubyShadowColor = s.rubyShadowColor;
    t.rubyShadowX = s.rubyShadowX;
    t.rubyShadowY = s.rubyShadowY;
    t.rubyOn = s.rubyOn;
    t.SetForm(s.form);
    t.arrangement = s.arrangement;
    t.shadowColor = s.shadowColor;
    t.shadowX = s.shadowX;
    t.shadowY = s.shadowY;
    // The default keeps degrees; the text's angles are in angle units.
    for (int i = 0; i < 3; ++i) t.SetAngle(i, s.angles[i]);
    t.charaSpace = s.charaSpace;
    t.lineSpace = s.lineSpace;
    t.autoLineSpace = s.autoLineSpace;
    t.proportional = s.proportional;
    t.speed = s.speed;
    t.SetInterval(s.interval);
    t.lineSize = s.lineSize;
    t.skipSpace = s.skipSpace;
    t.autoLineResize = s.autoLineResize;
    t.forceFullWidth = s.forceFullWidth;
    t.forceNewLine = s.forceNewLine;
    t.tabSize = static_cast<uint32_t>(s.tabSize);
    t.clickWaitType = s.clickWaitType;
    return true;
}

bool QVText::Create(const std::string& name, int32_t depth, bool useDefaultStyle, bool makeLayers,
                    QVTextLayer** out) {
    auto text = std::make_unique<QVTextLayer>();
    if (!text->Create(name, depth, makeLayers)) {
        ReportInternalError("QVText::Create(2) レイヤーの作成に失敗\n");
        // The layers made so far stay in the layer table, as a failed creation always left them.
        text->hasLayers = false;
        return false;
    }
    if (useDefaultStyle && !CopyDefaultStyle(*text)) {
        text->hasLayers = false;
        return false;
    }
    auto [it, inserted] = Table().emplace(name, std::move(text));
    if (!inserted) return false;
    if (out) *out = it->second.get();
    return true;
}

QVTextLayer* QVText::Search(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second.get();
}

int QVText::SearchByLayer(QVLayerHandle layer, QVTextLayer** out) {
    for (auto& [name, text] : Table()) {
        if (!text->hasLayers) continue;
        int kind = text->mainLayer == layer ? 1 : text->shadowLayer == layer ? 2 : 0;
        if (kind) {
            if (out) *out = text.get();
            return kind;
        }
    }
    return 0;
}

// Texts are updated in name order until one holds the script; the ones after it stand still
// for that frame.
bool QVText::Execute() {
    bool open = true;
    for (auto& [name, text] : Table()) {
        if (!open) break;
        open = text->Update();
    }
    return open;
}

void QVText::ReleaseAll(bool report) {
    auto& table = Table();
    for (auto it = table.begin(); it != table.end();) {
#ifndef QV_RELEASE
        if (report && it->first != "0text") WriteLeftover("テキスト", it->first);
#else
        (void)report;
#endif
        it->second->Release();
        it = table.erase(it);
    }
    QVClickWait::ResetAll();
}

void QVText::ReleaseDefaultFont() {
    DefaultStyle().font.Release();
    DefaultStyle().rubyFont.Release();
}

void QVText::SetRubyAll(bool on) {
    for (auto& [name, text] : Table()) text->rubyOn = on ? 1 : 0;
}

void QVText::SetDefaultForm(uint8_t form) {
    DefaultStyle().form = QVTextLayer::ApplyForm(DefaultStyle().form, form);
}

bool ClearText() {
    auto& table = QVText::Table();
    for (auto it = table.begin(); it != table.end();) {
        if (it->first == "0text") {
            ++it;
            continue;
        }
        it->second->Release();
        it = table.erase(it);
    }
    return true;
}
