// The dispatch table: one handler per command id. An id without a handler here belongs to a
// command group that is not built yet; the reader then reports the command as failed, so a
// script that uses it stops visibly.
//
// Index
//   [SECTION] inline handlers   commands the reader runs itself (no handler function elsewhere)
//   [SECTION] table             id -> handler, one line per built command
#include <array>

#include "engine/display/animation.h"
#include "engine/display/layer.h"
#include "engine/display/text_commands.h"
#include "engine/display/text_layer_commands.h"
#include "engine/script/command.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/widgets/button.h"
#include "engine/widgets/select.h"

namespace {

// A command that takes no parameters reports a wrong count itself.
bool CheckNoParameter(const char* releaseTag) {
    // The short circuit means ReportCountError runs only for a count other than zero. With no
    // parameters the result is true at once; with two, the error is reported under the given tag
    // and whatever ReportCountError returns becomes the result. Callers read false as a refusal
    // and stop before they change anything, except ReadCmdEnd, which ignores the result.
    return QVCommand::GetParamCount() == 0 || ReportCountError(releaseTag);
}

// [SECTION] inline handlers

// no_operation: nothing; its parameters are not checked.
bool ReadCmdNoOperation() {
    // CheckNoParameter is left out here on purpose of the command's rule, so a line with three
    // parameters succeeds just like a bare one. Adding the check for symmetry with the handlers
    // below would make scripts that carry such parameters report an error.
    return true;
}

// end: the reader turns the id into its end result even when the count is wrong, so the count
// error is reported but the script ends all the same.
bool ReadCmdEnd() {
    // The result is dropped here, unlike in the handlers below that return false on a wrong count.
    // Turning this into the usual guard would make the handler report failure for an end command
    // that the reader is going to obey anyway.
    CheckNoParameter("ReadCmdEnd(1)");
    return true;
}

// clear_animation: every animation, without leftover reports.
bool ReadCmdClearAnimation() {
    // The guard stands before the release, so a wrong count leaves the running animations
    // untouched. The handlers below that change shared state follow the same order: check the
    // count, leave on failure, and only then act.
    if (!CheckNoParameter("ReadCmdClearAnimation(1)")) return false;
    // Nothing is read back from this call, so once the count is right the command counts as
    // successful whatever there was to release.
    QVAnimation::ReleaseAll(false);
    return true;
}

// layer_use_color_key / layer_unused_color_key: whether file layers made from now on are loaded
// with the key colour.
bool ReadCmdLayerUseColorKey() {
    if (!CheckNoParameter("ReadCmdLayerUseColorKey(1)")) return false;
    // State() gives access to shared layer state, not to a copy, so the flag outlives this command
    // and holds until something writes it again. Running the command twice in a row has the same
    // effect as running it once.
    QVLayer::State().useColorKey = true;
    return true;
}

// Counterpart of the handler above: both write the same flag, so the latest of the two commands
// decides. After use, unused, use the flag is true; no count of earlier calls is kept.
bool ReadCmdLayerUnusedColorKey() {
    if (!CheckNoParameter("ReadCmdLayerUnusedColorKey(1)")) return false;
    QVLayer::State().useColorKey = false;
    return true;
}

// screen_stop_effect: ends the running screen transition and forgets the latest capture.
bool ReadCmdScreenStopEffect() {
    if (!CheckNoParameter("ReadCmdScreenStopEffect(1)")) return false;
    // The outcome of StopScreenEffect is passed on, so this command can fail even with a correct
    // parameter count. That differs from the two colour key handlers, which return true once the
    // flag is written.
    return QVLayer::StopScreenEffect();
}

// button_lock / button_unlock: every button keeps its state for its next check and starts
// nothing; the unlock shows each button's picture again.
bool ReadCmdButtonLock() {
    if (!CheckNoParameter("ReadCmdButtonLock(1)")) return false;
    // The handler hands over a plain true and keeps no state of its own, so the lock lives
    // entirely in QVButton. A wrong parameter count returns before this line and leaves the lock
    // as it was.
    QVButton::SetLock(true);
    return true;
}

// Uses the same SetLock entry as button_lock, with false. A wrong count returns before the call,
// so a malformed unlock line leaves the buttons locked and the script has to issue a correct one.
bool ReadCmdButtonUnlock() {
    if (!CheckNoParameter("ReadCmdButtonUnlock(1)")) return false;
    QVButton::SetLock(false);
    return true;
}

// select_loop_on/off, select_mouse_move_on/off and the style switches of the choice texts:
// one select switch set to 1 or 0 for the lists made from now on.
template <uint8_t QVSelectMgr::Data::*Field, uint8_t Value>
bool NFSetSelect() {
    // The tag is one fixed text for all instances of the template, so the report for a wrong count
    // reads the same for select_loop_on as for select_mouse_move_off. To tell them apart, look at
    // the script line and not at the tag.
    if (!CheckNoParameter("NFSetSelect(1)")) return false;
    // Field is a pointer to member fixed at compile time, so each instance writes one known
    // member. NFSetSelect<&QVSelectMgr::Data::loop, 1> comes down to Flags().loop = 1. The
    // template type admits uint8_t members of Data only; a bool or int member would not compile as
    // Field.
    QVSelectMgr::Flags().*Field = Value;
    return true;
}

// Same scheme as NFSetSelect, but for members of QVSelectSetting, which sit one level deeper in
// the style part of the flags. Two templates are needed because a pointer to a member of
// QVSelectSetting cannot be applied to Data directly. Each instance is an ordinary function
// without arguments, so its address fits in the handler table.
template <uint8_t QVSelectSetting::*Field, uint8_t Value>
bool NFSetSelectStyle() {
    // All instances share this tag too, so antialias, ruby and proportional switches with a wrong
    // count are reported alike. The guard leaves the style unchanged in that case.
    if (!CheckNoParameter("NFSetSelectStyle(1)")) return false;
    // The plain dot binds tighter than the pointer-to-member operator, so style is selected first
    // and Field is then applied to it. With &QVSelectSetting::rubyOn and 0 the line amounts to
    // Flags().style.rubyOn = 0.
    QVSelectMgr::Flags().style.*Field = Value;
    return true;
}

// select_copy_default_text: the choice texts take the default text style again.
bool ReadCmdSelectCopyDefaultText() {
    if (!CheckNoParameter("ReadCmdSelectCopyDefaultText(1)")) return false;
    // The result of CopyDefaultText becomes the result of the command, so a failure there reaches
    // the reader. The switches written by NFSetSelectStyle belong to the choice text style as
    // well, so the order of this command and those switches in a script matters.
    return QVSelectMgr::CopyDefaultText();
}

// [SECTION] table

constexpr std::array<QVCommandHandler, 606> BuildHandlerTable() {
    // The empty braces set all 606 slots to null before the assignments start, and a slot that no
    // line below fills keeps that null. GetCommandHandler relies on this to answer for an unbuilt
    // command. Each assignment addresses its slot by id, so the order of the lines has no effect,
    // and the number ranges in the section comments are a reading aid that the compiler does not
    // check. Assigning the same id twice compiles without complaint and the later line wins.
    std::array<QVCommandHandler, 606> t{};
    // 0-14 variables, calc and numeric functions
    t[CMD_value] = ReadCmdValue;
    // Handlers are stored as addresses and called without arguments; the parameters of the current
    // command are reached through QVCommand, as CheckNoParameter shows. The plain, global and
    // local forms of value and string are separate ids with separate handlers, so a change to one
    // form has to be carried over to the others by hand where it applies.
    t[CMD_global_value] = ReadCmdGlobalValue;
    t[CMD_local_value] = ReadCmdLocalValue;
    t[CMD_string] = ReadCmdString;
    t[CMD_global_string] = ReadCmdGlobalString;
    t[CMD_local_string] = ReadCmdLocalString;
    t[CMD_variable_search] = ReadCmdVariableSearch;
    t[CMD_calc] = ReadCmdCalc;
    t[CMD_text_string] = ReadCmdTextString;
    t[CMD_rand] = ReadCmdRand;
    t[CMD_sin] = ReadCmdSin;
    t[CMD_cos] = ReadCmdCos;
    t[CMD_atan] = ReadCmdAtan;
    t[CMD_to_integer] = ReadCmdToInteger;
    t[CMD_variable_release] = ReadCmdVariableRelease;
    // 15-136 text commands and the default text style, 137-144 click-wait, 145-150 text log
    t[CMD_text] = ReadCmdText;
    t[CMD_text_form] = ReadCmdTextForm;
    // In this section many commands come as a pair, one for text and one with the default_ prefix,
    // each bound to its own handler. A new style command therefore usually needs two lines here,
    // and swapping the two right-hand sides would still compile because all handlers have the same
    // type.
    t[CMD_default_text_form] = ReadCmdDefaultTextForm;
    t[CMD_text_arrangement] = ReadCmdTextArrangement;
    t[CMD_default_text_arrangement] = ReadCmdDefaultTextArrangement;
    t[CMD_text_force_view_key] = ReadCmdTextForceViewKey;
    t[CMD_text_force_view_key_delete] = ReadCmdTextForceViewKeyDelete;
    t[CMD_text_force_view_key_interval] = ReadCmdTextForceViewKeyInterval;
    // On and off are two ids with two handlers here, while the select section below builds its
    // simple switches from one template with the value 1 or 0. The table treats both kinds alike,
    // since a slot only needs the address of a function.
    t[CMD_text_force_view_key_on] = ReadCmdTextForceViewKeyOn;
    t[CMD_text_force_view_key_off] = ReadCmdTextForceViewKeyOff;
    t[CMD_text_wait_key] = ReadCmdTextWaitKey;
    t[CMD_text_wait_key_delete] = ReadCmdTextWaitKeyDelete;
    t[CMD_text_wait_key_on] = ReadCmdTextWaitKeyOn;
    t[CMD_text_wait_key_off] = ReadCmdTextWaitKeyOff;
    t[CMD_text_font] = ReadCmdTextFont;
    t[CMD_default_text_font] = ReadCmdDefaultTextFont;
    t[CMD_text_font_face] = ReadCmdTextFontFace;
    t[CMD_default_text_font_face] = ReadCmdDefaultTextFontFace;
    t[CMD_text_font_size] = ReadCmdTextFontSize;
    t[CMD_default_text_font_size] = ReadCmdDefaultTextFontSize;
    t[CMD_text_font_color] = ReadCmdTextFontColor;
    t[CMD_default_text_font_color] = ReadCmdDefaultTextFontColor;
    t[CMD_text_font_alpha] = ReadCmdTextFontAlpha;
    t[CMD_default_text_font_alpha] = ReadCmdDefaultTextFontAlpha;
    t[CMD_text_font_bold_italic] = ReadCmdTextFontBoldItalic;
    t[CMD_default_text_font_bold_italic] = ReadCmdDefaultTextFontBoldItalic;
    t[CMD_text_font_antialias_on] = ReadCmdTextFontAntialiasOn;
    t[CMD_default_text_font_antialias_on] = ReadCmdDefaultTextFontAntialiasOn;
    t[CMD_text_font_antialias_off] = ReadCmdTextFontAntialiasOff;
    t[CMD_default_text_font_antialias_off] = ReadCmdDefaultTextFontAntialiasOff;
    t[CMD_text_shadow_color] = ReadCmdTextShadowColor;
    t[CMD_default_text_shadow_color] = ReadCmdDefaultTextShadowColor;
    t[CMD_text_shadow_alpha] = ReadCmdTextShadowAlpha;
    t[CMD_default_text_shadow_alpha] = ReadCmdDefaultTextShadowAlpha;
    t[CMD_text_ruby_font] = ReadCmdTextRubyFont;
    t[CMD_default_text_ruby_font] = ReadCmdDefaultTextRubyFont;
    t[CMD_text_ruby_face] = ReadCmdTextRubyFace;
    t[CMD_default_text_ruby_face] = ReadCmdDefaultTextRubyFace;
    t[CMD_text_ruby_size] = ReadCmdTextRubySize;
    t[CMD_default_text_ruby_size] = ReadCmdDefaultTextRubySize;
    t[CMD_text_ruby_color] = ReadCmdTextRubyColor;
    t[CMD_default_text_ruby_color] = ReadCmdDefaultTextRubyColor;
    t[CMD_text_ruby_alpha] = ReadCmdTextRubyAlpha;
    t[CMD_default_text_ruby_alpha] = ReadCmdDefaultTextRubyAlpha;
    t[CMD_text_ruby_bold_italic] = ReadCmdTextRubyBoldItalic;
    t[CMD_default_text_ruby_bold_italic] = ReadCmdDefaultTextRubyBoldItalic;
    t[CMD_text_ruby_antialias_on] = ReadCmdTextRubyAntialiasOn;
    t[CMD_default_text_ruby_antialias_on] = ReadCmdDefaultTextRubyAntialiasOn;
    t[CMD_text_ruby_antialias_off] = ReadCmdTextRubyAntialiasOff;
    t[CMD_default_text_ruby_antialias_off] = ReadCmdDefaultTextRubyAntialiasOff;
    t[CMD_text_ruby_arrangement] = ReadCmdTextRubyArrangement;
    t[CMD_default_text_ruby_arrangement] = ReadCmdDefaultTextRubyArrangement;
    t[CMD_text_ruby_shadow_color] = ReadCmdTextRubyShadowColor;
    t[CMD_default_text_ruby_shadow_color] = ReadCmdDefaultTextRubyShadowColor;
    t[CMD_text_ruby_shadow_alpha] = ReadCmdTextRubyShadowAlpha;
    t[CMD_default_text_ruby_shadow_alpha] = ReadCmdDefaultTextRubyShadowAlpha;
    t[CMD_text_ruby_shadow_position] = ReadCmdTextRubyShadowPosition;
    t[CMD_default_text_ruby_shadow_position] = ReadCmdDefaultTextRubyShadowPosition;
    t[CMD_text_ruby_on] = ReadCmdTextRubyOn;
    // The ruby switch has three on forms and three off forms: plain, all and default. Each one is
    // bound separately, so the all form does not share a slot with the plain one.
    t[CMD_text_ruby_all_on] = ReadCmdTextRubyAllOn;
    t[CMD_default_text_ruby_on] = ReadCmdDefaultTextRubyOn;
    t[CMD_text_ruby_off] = ReadCmdTextRubyOff;
    t[CMD_text_ruby_all_off] = ReadCmdTextRubyAllOff;
    t[CMD_default_text_ruby_off] = ReadCmdDefaultTextRubyOff;
    t[CMD_text_proportional] = ReadCmdTextProportional;
    t[CMD_default_text_proportional] = ReadCmdDefaultTextProportional;
    // Proportional and typewriter have a handler each in this section. Among the choice text
    // commands further down, the same two words are bound to a single field set to 1 or 0.
    t[CMD_text_typewriter] = ReadCmdTextTypewriter;
    t[CMD_default_text_typewriter] = ReadCmdDefaultTextTypewriter;
    t[CMD_text_chara_space] = ReadCmdTextCharaSpace;
    t[CMD_default_text_chara_space] = ReadCmdDefaultTextCharaSpace;
    t[CMD_text_line_space] = ReadCmdTextLineSpace;
    t[CMD_default_text_line_space] = ReadCmdDefaultTextLineSpace;
    t[CMD_text_auto_line_space] = ReadCmdTextAutoLineSpace;
    t[CMD_default_text_auto_line_space] = ReadCmdDefaultTextAutoLineSpace;
    t[CMD_text_auto_line_resize_on] = ReadCmdTextAutoLineResizeOn;
    t[CMD_default_text_auto_line_resize_on] = ReadCmdDefaultTextAutoLineResizeOn;
    t[CMD_text_auto_line_resize_off] = ReadCmdTextAutoLineResizeOff;
    t[CMD_default_text_auto_line_resize_off] = ReadCmdDefaultTextAutoLineResizeOff;
    t[CMD_text_force_zenkaku_on] = ReadCmdTextForceZenkakuOn;
    t[CMD_default_text_force_zenkaku_on] = ReadCmdDefaultTextForceZenkakuOn;
    t[CMD_text_force_zenkaku_off] = ReadCmdTextForceZenkakuOff;
    t[CMD_default_text_force_zenkaku_off] = ReadCmdDefaultTextForceZenkakuOff;
    t[CMD_text_force_new_line_on] = ReadCmdTextForceNewLineOn;
    t[CMD_default_text_force_new_line_on] = ReadCmdDefaultTextForceNewLineOn;
    t[CMD_text_force_new_line_off] = ReadCmdTextForceNewLineOff;
    t[CMD_default_text_force_new_line_off] = ReadCmdDefaultTextForceNewLineOff;
    t[CMD_text_speed] = ReadCmdTextSpeed;
    t[CMD_default_text_speed] = ReadCmdDefaultTextSpeed;
    t[CMD_text_interval] = ReadCmdTextInterval;
    t[CMD_default_text_interval] = ReadCmdDefaultTextInterval;
    t[CMD_text_line_size] = ReadCmdTextLineSize;
    t[CMD_default_text_line_size] = ReadCmdDefaultTextLineSize;
    t[CMD_text_hyphenation_on] = ReadCmdTextHyphenationOn;
    t[CMD_default_text_hyphenation_on] = ReadCmdDefaultTextHyphenationOn;
    t[CMD_text_hyphenation_off] = ReadCmdTextHyphenationOff;
    t[CMD_default_text_hyphenation_off] = ReadCmdDefaultTextHyphenationOff;
    t[CMD_text_hyphenation_str_set] = ReadCmdTextHyphenationStrSet;
    t[CMD_default_text_hyphenation_str_set] = ReadCmdDefaultTextHyphenationStrSet;
    t[CMD_text_hyphenation_str_add] = ReadCmdTextHyphenationStrAdd;
    t[CMD_default_text_hyphenation_str_add] = ReadCmdDefaultTextHyphenationStrAdd;
    t[CMD_text_hyphenation_str_delete] = ReadCmdTextHyphenationStrDelete;
    t[CMD_default_text_hyphenation_str_delete] = ReadCmdDefaultTextHyphenationStrDelete;
    t[CMD_text_hyphenation_size] = ReadCmdTextHyphenationSize;
    t[CMD_default_text_hyphenation_size] = ReadCmdDefaultTextHyphenationSize;
    t[CMD_text_tab_size] = ReadCmdTextTabSize;
    t[CMD_default_text_tab_size] = ReadCmdDefaultTextTabSize;
    t[CMD_text_top_indent] = ReadCmdTextTopIndent;
    t[CMD_default_text_top_indent] = ReadCmdDefaultTextTopIndent;
    t[CMD_text_next_indent] = ReadCmdTextNextIndent;
    t[CMD_default_text_next_indent] = ReadCmdDefaultTextNextIndent;
    t[CMD_text_skip_space_on] = ReadCmdTextSkipSpaceOn;
    t[CMD_default_text_skip_space_on] = ReadCmdDefaultTextSkipSpaceOn;
    t[CMD_text_skip_space_off] = ReadCmdTextSkipSpaceOff;
    t[CMD_default_text_skip_space_off] = ReadCmdDefaultTextSkipSpaceOff;
    t[CMD_text_position] = ReadCmdTextPosition;
    // The position command above this line has no default_ partner, while the shadow position has
    // one. text_end_position below is also single, so pairs cannot be assumed when a line is added
    // or looked for.
    t[CMD_text_shadow_position] = ReadCmdTextShadowPosition;
    t[CMD_default_text_shadow_position] = ReadCmdDefaultTextShadowPosition;
    t[CMD_text_angle] = ReadCmdTextAngle;
    t[CMD_default_text_angle] = ReadCmdDefaultTextAngle;
    t[CMD_text_end_position] = ReadCmdTextEndPosition;
    t[CMD_text_click_wait_image_type] = ReadCmdTextClickWaitImageType;
    t[CMD_default_text_click_wait_image_type] = ReadCmdDefaultTextClickWaitImageType;
    // From here to the hide fade time the names lose the text_ prefix and have no default_ form,
    // so each setting takes one line. The choice of image type just above is still a text setting
    // and keeps its pair.
    t[CMD_click_wait_image] = ReadCmdClickWaitImage;
    t[CMD_click_wait_position_type] = ReadCmdClickWaitPositionType;
    t[CMD_click_wait_position] = ReadCmdClickWaitPosition;
    t[CMD_click_wait_play_number] = ReadCmdClickWaitPlayNumber;
    t[CMD_click_wait_show_alpha] = ReadCmdClickWaitShowAlpha;
    t[CMD_click_wait_hide_alpha] = ReadCmdClickWaitHideAlpha;
    t[CMD_click_wait_show_fade_time] = ReadCmdClickWaitShowFadeTime;
    t[CMD_click_wait_hide_fade_time] = ReadCmdClickWaitHideFadeTime;
    // The log commands use an on and an off id with separate handlers. Clearing the log is not in
    // this group; its id, clear_text_log, is bound with the other clear commands near the end of
    // the table.
    t[CMD_text_log_on] = ReadCmdTextLogOn;
    t[CMD_text_log_off] = ReadCmdTextLogOff;
    t[CMD_text_log_get_text] = ReadCmdTextLogGetText;
    t[CMD_text_log_get_voice] = ReadCmdTextLogGetVoice;
    t[CMD_text_log_size] = ReadCmdTextLogSize;
    t[CMD_text_log_now_size] = ReadCmdTextLogNowSize;
    // 151-193 layers
    t[CMD_layer] = ReadCmdLayer;
    // Layers are created through several ids, and each way of creating one has its own handler.
    // The table does not tell them apart in any other way, so checks on a layer's kind belong in
    // the handlers.
    t[CMD_rect_layer] = ReadCmdRectLayer;
    t[CMD_copy_layer] = ReadCmdCopyLayer;
    t[CMD_screen_copy_layer] = ReadCmdScreenCopyLayer;
    t[CMD_layer_show] = ReadCmdLayerShow;
    t[CMD_layer_hide] = ReadCmdLayerHide;
    t[CMD_layer_color_fill] = ReadCmdLayerColorFill;
    t[CMD_layer_rotate] = ReadCmdLayerRotate;
    t[CMD_layer_loop_rotate] = ReadCmdLayerLoopRotate;
    // This one stop id stands beside two starting ids, layer_rotate and layer_loop_rotate.
    // Position and cut below have one moving command and one stopping command each.
    t[CMD_layer_stop_rotate] = ReadCmdLayerStopRotate;
    t[CMD_layer_move_position] = ReadCmdLayerMovePosition;
    t[CMD_layer_stop_position] = ReadCmdLayerStopPosition;
    t[CMD_layer_move_cut] = ReadCmdLayerMoveCut;
    t[CMD_layer_stop_cut] = ReadCmdLayerStopCut;
    // The four components of the position and the four of the cut are read through eight ids with
    // eight handlers, and the angle through a ninth. The component is thus settled by the id,
    // before any parameter is looked at.
    t[CMD_layer_get_position_x] = ReadCmdLayerGetPositionX;
    t[CMD_layer_get_position_y] = ReadCmdLayerGetPositionY;
    t[CMD_layer_get_position_w] = ReadCmdLayerGetPositionW;
    t[CMD_layer_get_position_h] = ReadCmdLayerGetPositionH;
    t[CMD_layer_get_cut_x] = ReadCmdLayerGetCutX;
    t[CMD_layer_get_cut_y] = ReadCmdLayerGetCutY;
    t[CMD_layer_get_cut_w] = ReadCmdLayerGetCutW;
    t[CMD_layer_get_cut_h] = ReadCmdLayerGetCutH;
    t[CMD_layer_get_angle] = ReadCmdLayerGetAngle;
    t[CMD_layer_change_depth] = ReadCmdLayerChangeDepth;
    t[CMD_layer_alpha] = ReadCmdLayerAlpha;
    t[CMD_layer_color_key] = ReadCmdLayerColorKey;
    t[CMD_layer_alpha_mask] = ReadCmdLayerAlphaMask;
    t[CMD_layer_color_reverse] = ReadCmdLayerColorReverse;
    t[CMD_layer_mosaic] = ReadCmdLayerMosaic;
    t[CMD_layer_stop_mosaic] = ReadCmdLayerStopMosaic;
    t[CMD_layer_blur] = ReadCmdLayerBlur;
    t[CMD_layer_stop_blur] = ReadCmdLayerStopBlur;
    t[CMD_layer_horizontal_quake] = ReadCmdLayerHorizontalQuake;
    t[CMD_layer_vertical_quake] = ReadCmdLayerVerticalQuake;
    t[CMD_layer_random_quake] = ReadCmdLayerRandomQuake;
    // A single stop command faces the horizontal, vertical and random quake commands above. A
    // further quake variant would need its own line, but the table holds just this one stop id for
    // the group.
    t[CMD_layer_stop_quake] = ReadCmdLayerStopQuake;
    t[CMD_layer_mapping] = ReadCmdLayerMapping;
    t[CMD_layer_stop_mapping] = ReadCmdLayerStopMapping;
    t[CMD_layer_save] = ReadCmdLayerSave;
    t[CMD_layer_reset] = ReadCmdLayerReset;
    t[CMD_layer_release] = ReadCmdLayerRelease;
    // This handler and the next are defined at the top of this file in the unnamed namespace. They
    // must stay above BuildHandlerTable, because a name has to be declared before it can be used
    // here.
    t[CMD_layer_use_color_key] = ReadCmdLayerUseColorKey;
    t[CMD_layer_unused_color_key] = ReadCmdLayerUnusedColorKey;
    // 194-203 animations
    t[CMD_animation] = ReadCmdAnimation;
    // The handler ends in a capital EX, whereas menu_sub_set_ex below is bound to a name ending in
    // Ex. Identifiers are matched letter by letter, so a handler name cannot be derived from the
    // command id by rule alone.
    t[CMD_animation_ex] = ReadCmdAnimationEX;
    t[CMD_animation_play] = ReadCmdAnimationPlay;
    t[CMD_animation_pause] = ReadCmdAnimationPause;
    t[CMD_animation_stop] = ReadCmdAnimationStop;
    t[CMD_animation_set_past] = ReadCmdAnimationSetPast;
    t[CMD_animation_set_cut] = ReadCmdAnimationSetCut;
    t[CMD_animation_set_position] = ReadCmdAnimationSetPosition;
    t[CMD_animation_state] = ReadCmdAnimationState;
    // Releasing by this command goes to a handler of its own. The command that drops every
    // animation at once is clear_animation, which is bound to the inline handler above and listed
    // with the clear commands.
    t[CMD_animation_release] = ReadCmdAnimationRelease;
    // 204-262 named text objects
    t[CMD_text_layer] = ReadCmdTextLayer;
    // This group largely repeats the text commands with a text_layer prefix, but has no default_
    // forms. The handlers are separate functions, so binding a new text command does not give
    // named text objects the same command; that takes a second line here.
    t[CMD_text_layer_text] = ReadCmdTextLayerText;
    t[CMD_text_layer_form] = ReadCmdTextLayerForm;
    t[CMD_text_layer_arrangement] = ReadCmdTextLayerArrangement;
    t[CMD_text_layer_font] = ReadCmdTextLayerFont;
    t[CMD_text_layer_font_face] = ReadCmdTextLayerFontFace;
    t[CMD_text_layer_font_size] = ReadCmdTextLayerFontSize;
    t[CMD_text_layer_font_color] = ReadCmdTextLayerFontColor;
    t[CMD_text_layer_font_alpha] = ReadCmdTextLayerFontAlpha;
    t[CMD_text_layer_font_bold_italic] = ReadCmdTextLayerFontBoldItalic;
    t[CMD_text_layer_font_antialias_on] = ReadCmdTextLayerFontAntialiasOn;
    t[CMD_text_layer_font_antialias_off] = ReadCmdTextLayerFontAntialiasOff;
    t[CMD_text_layer_shadow_color] = ReadCmdTextLayerShadowColor;
    t[CMD_text_layer_shadow_alpha] = ReadCmdTextLayerShadowAlpha;
    t[CMD_text_layer_ruby_font] = ReadCmdTextLayerRubyFont;
    t[CMD_text_layer_ruby_face] = ReadCmdTextLayerRubyFace;
    t[CMD_text_layer_ruby_size] = ReadCmdTextLayerRubySize;
    t[CMD_text_layer_ruby_color] = ReadCmdTextLayerRubyColor;
    t[CMD_text_layer_ruby_alpha] = ReadCmdTextLayerRubyAlpha;
    t[CMD_text_layer_ruby_bold_italic] = ReadCmdTextLayerRubyBoldItalic;
    t[CMD_text_layer_ruby_antialias_on] = ReadCmdTextLayerRubyAntialiasOn;
    t[CMD_text_layer_ruby_antialias_off] = ReadCmdTextLayerRubyAntialiasOff;
    t[CMD_text_layer_ruby_arrangement] = ReadCmdTextLayerRubyArrangement;
    t[CMD_text_layer_ruby_shadow_color] = ReadCmdTextLayerRubyShadowColor;
    t[CMD_text_layer_ruby_shadow_alpha] = ReadCmdTextLayerRubyShadowAlpha;
    t[CMD_text_layer_ruby_shadow_position] = ReadCmdTextLayerRubyShadowPosition;
    t[CMD_text_layer_ruby_on] = ReadCmdTextLayerRubyOn;
    // Only the plain on and off forms exist for named text objects; the all and default variants
    // of the text section have no counterpart in this group.
    t[CMD_text_layer_ruby_off] = ReadCmdTextLayerRubyOff;
    t[CMD_text_layer_chara_space] = ReadCmdTextLayerCharaSpace;
    t[CMD_text_layer_line_space] = ReadCmdTextLayerLineSpace;
    t[CMD_text_layer_auto_line_space] = ReadCmdTextLayerAutoLineSpace;
    t[CMD_text_layer_auto_line_resize_on] = ReadCmdTextLayerAutoLineResizeOn;
    t[CMD_text_layer_auto_line_resize_off] = ReadCmdTextLayerAutoLineResizeOff;
    t[CMD_text_layer_force_zenkaku_on] = ReadCmdTextLayerForceZenkakuOn;
    t[CMD_text_layer_force_zenkaku_off] = ReadCmdTextLayerForceZenkakuOff;
    t[CMD_text_layer_force_new_line_on] = ReadCmdTextLayerForceNewLineOn;
    t[CMD_text_layer_force_new_line_off] = ReadCmdTextLayerForceNewLineOff;
    // Proportional and typewriter stand after the forced line breaks here, but before the
    // character spacing in the text section. When comparing the two groups, match the lines by
    // name and not by position.
    t[CMD_text_layer_proportional] = ReadCmdTextLayerProportional;
    t[CMD_text_layer_typewriter] = ReadCmdTextLayerTypewriter;
    t[CMD_text_layer_speed] = ReadCmdTextLayerSpeed;
    t[CMD_text_layer_interval] = ReadCmdTextLayerInterval;
    t[CMD_text_layer_skip_space_on] = ReadCmdTextLayerSkipSpaceOn;
    t[CMD_text_layer_skip_space_off] = ReadCmdTextLayerSkipSpaceOff;
    t[CMD_text_layer_line_size] = ReadCmdTextLayerLineSize;
    t[CMD_text_layer_hyphenation_on] = ReadCmdTextLayerHyphenationOn;
    t[CMD_text_layer_hyphenation_off] = ReadCmdTextLayerHyphenationOff;
    t[CMD_text_layer_hyphenation_str_set] = ReadCmdTextLayerHyphenationStrSet;
    t[CMD_text_layer_hyphenation_str_add] = ReadCmdTextLayerHyphenationStrAdd;
    t[CMD_text_layer_hyphenation_str_delete] = ReadCmdTextLayerHyphenationStrDelete;
    t[CMD_text_layer_hyphenation_size] = ReadCmdTextLayerHyphenationSize;
    t[CMD_text_layer_tab_size] = ReadCmdTextLayerTabSize;
    t[CMD_text_layer_top_indent] = ReadCmdTextLayerTopIndent;
    t[CMD_text_layer_next_indent] = ReadCmdTextLayerNextIndent;
    t[CMD_text_layer_angle] = ReadCmdTextLayerAngle;
    t[CMD_text_layer_position] = ReadCmdTextLayerPosition;
    t[CMD_text_layer_shadow_position] = ReadCmdTextLayerShadowPosition;
    t[CMD_text_layer_end_position] = ReadCmdTextLayerEndPosition;
    t[CMD_text_layer_click_wait_image_type] = ReadCmdTextLayerClickWaitImageType;
    t[CMD_text_layer_release] = ReadCmdTextLayerRelease;
    // 263-275 bars and slide bars
    t[CMD_bar] = ReadCmdBar;
    t[CMD_bar_show] = ReadCmdBarShow;
    // Setting and resetting the function are two ids, as are valid and invalid below. The table
    // gives each direction its own slot, so no handler has to work out from a parameter which
    // direction is meant.
    t[CMD_bar_set_func] = ReadCmdBarSetFunc;
    t[CMD_bar_reset_func] = ReadCmdBarResetFunc;
    t[CMD_bar_range] = ReadCmdBarRange;
    t[CMD_bar_set_value] = ReadCmdBarSetValue;
    t[CMD_bar_get_value] = ReadCmdBarGetValue;
    t[CMD_bar_valid] = ReadCmdBarValid;
    t[CMD_bar_invalid] = ReadCmdBarInvalid;
    t[CMD_bar_fade_time] = ReadCmdBarFadeTime;
    t[CMD_bar_off_alpha] = ReadCmdBarOffAlpha;
    t[CMD_bar_on_alpha] = ReadCmdBarOnAlpha;
    t[CMD_bar_release] = ReadCmdBarRelease;
    // 276-287 labels, jumps, scripts, if and loop
    t[CMD_goto] = ReadCmdGoto;
    t[CMD_jump] = ReadCmdJump;
    t[CMD_script_load] = ReadCmdScriptLoad;
    t[CMD_script_change] = ReadCmdScriptChange;
    t[CMD_script_release] = ReadCmdScriptRelease;
    t[CMD_if] = ReadCmdIf;
    // Each part of an if block or a loop is dispatched on its own, like any other command. The
    // lookup keeps no record of earlier commands, so it cannot notice an elseif without an if;
    // pairing the parts is outside the table's reach.
    t[CMD_elseif] = ReadCmdElseIf;
    t[CMD_else] = ReadCmdElse;
    t[CMD_endif] = ReadCmdEndIf;
    t[CMD_loop] = ReadCmdLoop;
    t[CMD_loop_exit] = ReadCmdLoopExit;
    t[CMD_loop_end] = ReadCmdLoopEnd;
    // 288-344 selections
    t[CMD_select] = ReadCmdSelect;
    t[CMD_var_select] = ReadCmdVarSelect;
    t[CMD_select_cancel] = ReadCmdSelectCancel;
    t[CMD_not_selected_image] = ReadCmdNotSelectedImage;
    t[CMD_selected_image] = ReadCmdSelectedImage;
    // The template arguments carry both the member and the value, so this slot holds a function
    // that writes 1 to loop, and the next slot holds a different function that writes 0.
    // Exchanging the two values would compile and reverse the commands.
    t[CMD_select_loop_on] = NFSetSelect<&QVSelectMgr::Data::loop, 1>;
    t[CMD_select_loop_off] = NFSetSelect<&QVSelectMgr::Data::loop, 0>;
    // Uses NFSetSelect and not the style template, because mouseMove is a member of
    // QVSelectMgr::Data itself. Passing a member of QVSelectSetting here would be a compile error.
    t[CMD_select_mouse_move_on] = NFSetSelect<&QVSelectMgr::Data::mouseMove, 1>;
    t[CMD_select_mouse_move_off] = NFSetSelect<&QVSelectMgr::Data::mouseMove, 0>;
    t[CMD_select_text_offset_x] = ReadCmdSelectTextOffsetX;
    t[CMD_select_text_offset_y] = ReadCmdSelectTextOffsetY;
    // Bound to the inline handler, which takes no parameters, while the font and form commands
    // that follow go to handlers defined elsewhere.
    t[CMD_select_copy_default_text] = ReadCmdSelectCopyDefaultText;
    t[CMD_select_font] = ReadCmdSelectFont;
    t[CMD_select_font_face] = ReadCmdSelectFontFace;
    t[CMD_select_font_size] = ReadCmdSelectFontSize;
    t[CMD_select_font_color] = ReadCmdSelectFontColor;
    t[CMD_select_font_alpha] = ReadCmdSelectFontAlpha;
    t[CMD_select_font_bold_italic] = ReadCmdSelectFontBoldItalic;
    // The first of the style switches: antialias is a member of QVSelectSetting, so
    // NFSetSelectStyle is needed. Ruby text has its own member, rubyAntialias, bound further down,
    // so this command leaves the ruby setting alone.
    t[CMD_select_font_antialias_on] = NFSetSelectStyle<&QVSelectSetting::antialias, 1>;
    t[CMD_select_font_antialias_off] = NFSetSelectStyle<&QVSelectSetting::antialias, 0>;
    t[CMD_select_text_form] = ReadCmdSelectTextForm;
    t[CMD_select_text_arrangement] = ReadCmdSelectTextArrangement;
    t[CMD_select_text_chara_space] = ReadCmdSelectTextCharaSpace;
    t[CMD_select_text_line_space] = ReadCmdSelectTextLineSpace;
    t[CMD_select_text_auto_line_space] = ReadCmdSelectTextAutoLineSpace;
    // Proportional and typewriter are two values of one field: this command writes 1 and the next
    // writes 0. The latest of them therefore decides, and there is no third state to handle.
    t[CMD_select_text_proportional] = NFSetSelectStyle<&QVSelectSetting::proportional, 1>;
    t[CMD_select_text_typewriter] = NFSetSelectStyle<&QVSelectSetting::proportional, 0>;
    t[CMD_select_text_line_size] = ReadCmdSelectTextLineSize;
    t[CMD_select_text_shadow_color] = ReadCmdSelectTextShadowColor;
    t[CMD_select_text_shadow_alpha] = ReadCmdSelectTextShadowAlpha;
    t[CMD_select_text_shadow_position] = ReadCmdSelectTextShadowPosition;
    t[CMD_select_text_angle] = ReadCmdSelectTextAngle;
    // The id puts on and off before force_zenkaku, where the text section puts them last, and the
    // field behind it is called forceFullWidth. Searching for one spelling will miss the others.
    t[CMD_select_text_on_force_zenkaku] = NFSetSelectStyle<&QVSelectSetting::forceFullWidth, 1>;
    t[CMD_select_text_off_force_zenkaku] = NFSetSelectStyle<&QVSelectSetting::forceFullWidth, 0>;
    t[CMD_select_text_tab_size] = ReadCmdSelectTextTabSize;
    t[CMD_select_ruby_font] = ReadCmdSelectRubyFont;
    t[CMD_select_ruby_face] = ReadCmdSelectRubyFace;
    t[CMD_select_ruby_size] = ReadCmdSelectRubySize;
    t[CMD_select_ruby_color] = ReadCmdSelectRubyColor;
    t[CMD_select_ruby_alpha] = ReadCmdSelectRubyAlpha;
    t[CMD_select_ruby_bold_italic] = ReadCmdSelectRubyBoldItalic;
    // Same pattern as the antialias switch above, but on the ruby member. The two settings can
    // differ, for example antialias 1 with rubyAntialias 0 after select_font_antialias_on and
    // select_ruby_antialias_off.
    t[CMD_select_ruby_antialias_on] = NFSetSelectStyle<&QVSelectSetting::rubyAntialias, 1>;
    t[CMD_select_ruby_antialias_off] = NFSetSelectStyle<&QVSelectSetting::rubyAntialias, 0>;
    t[CMD_select_ruby_arrangement] = ReadCmdSelectRubyArrangement;
    t[CMD_select_ruby_shadow_color] = ReadCmdSelectRubyShadowColor;
    t[CMD_select_ruby_shadow_alpha] = ReadCmdSelectRubyShadowAlpha;
    t[CMD_select_ruby_shadow_position] = ReadCmdSelectRubyShadowPosition;
    // The choice texts have one ruby switch with an on and an off command. Neither the all form
    // nor the default form known from the text section appears here.
    t[CMD_select_ruby_on] = NFSetSelectStyle<&QVSelectSetting::rubyOn, 1>;
    t[CMD_select_ruby_off] = NFSetSelectStyle<&QVSelectSetting::rubyOn, 0>;
    t[CMD_select_key] = ReadCmdSelectKey;
    // The key commands come in set and delete forms for the select key, the previous key and the
    // next key, six slots in all. The button groups below have such pairs for previous and next
    // only.
    t[CMD_select_delete_key] = ReadCmdSelectDeleteKey;
    t[CMD_select_prev_key] = ReadCmdSelectPrevKey;
    t[CMD_select_delete_prev_key] = ReadCmdSelectDeletePrevKey;
    t[CMD_select_next_key] = ReadCmdSelectNextKey;
    t[CMD_select_delete_next_key] = ReadCmdSelectDeleteNextKey;
    t[CMD_select_rect] = ReadCmdSelectRect;
    t[CMD_select_motion] = ReadCmdSelectMotion;
    // 345-351 script functions
    t[CMD_function_declaration] = ReadCmdFunctionDeclaration;
    // Declaring, defining, calling and leaving a script function are separate ids, and so are its
    // value and string parameters. As with the if and loop parts, the table does not check in
    // which order they arrive.
    t[CMD_function] = ReadCmdFunction;
    t[CMD_function_call] = ReadCmdFunctionCall;
    t[CMD_function_valparam] = ReadCmdFunctionValParam;
    t[CMD_function_strparam] = ReadCmdFunctionStrParam;
    t[CMD_function_exit] = ReadCmdFunctionExit;
    t[CMD_function_end] = ReadCmdFunctionEnd;
    // 352-382 buttons and button groups
    t[CMD_button] = ReadCmdButton;
    // Image buttons and rectangle buttons are created by different handlers, yet one
    // button_release id further down stands beside both.
    t[CMD_rect_button] = ReadCmdRectButton;
    t[CMD_button_show] = ReadCmdButtonShow;
    t[CMD_button_check] = ReadCmdButtonCheck;
    t[CMD_button_set_func] = ReadCmdButtonSetFunc;
    t[CMD_button_reset_func] = ReadCmdButtonResetFunc;
    // Here onoff in the id becomes OnOff in the handler name, another spelling that has to be
    // copied exactly.
    t[CMD_button_set_onoff_key] = ReadCmdButtonSetOnOffKey;
    t[CMD_button_reset_onoff_key] = ReadCmdButtonResetOnOffKey;
    t[CMD_button_off_alpha] = ReadCmdButtonOffAlpha;
    t[CMD_button_on_alpha] = ReadCmdButtonOnAlpha;
    t[CMD_button_valid] = ReadCmdButtonValid;
    t[CMD_button_invalid] = ReadCmdButtonInvalid;
    t[CMD_button_set_rect] = ReadCmdButtonSetRect;
    t[CMD_button_reset_rect] = ReadCmdButtonResetRect;
    t[CMD_button_set_state] = ReadCmdButtonSetState;
    t[CMD_button_set_stay] = ReadCmdButtonSetStay;
    // Lock and unlock lead to the inline handlers above, which act on all buttons at once and
    // accept no parameters. The neighbouring lines refer to handlers that are defined elsewhere.
    t[CMD_button_lock] = ReadCmdButtonLock;
    t[CMD_button_unlock] = ReadCmdButtonUnlock;
    t[CMD_button_group] = ReadCmdButtonGroup;
    t[CMD_button_group_set_button] = ReadCmdButtonGroupSetButton;
    t[CMD_button_group_delete_button] = ReadCmdButtonGroupDeleteButton;
    t[CMD_button_group_set_prev_key] = ReadCmdButtonGroupSetPrevKey;
    t[CMD_button_group_delete_prev_key] = ReadCmdButtonGroupDeletePrevKey;
    t[CMD_button_group_set_next_key] = ReadCmdButtonGroupSetNextKey;
    t[CMD_button_group_delete_next_key] = ReadCmdButtonGroupDeleteNextKey;
    // Although the names resemble select_loop_on and select_loop_off, these switches have full
    // handlers of their own and do not go through NFSetSelect, whose template reaches members of
    // QVSelectMgr::Data only.
    t[CMD_button_group_loop_on] = ReadCmdButtonGroupLoopOn;
    t[CMD_button_group_loop_off] = ReadCmdButtonGroupLoopOff;
    t[CMD_button_group_mouse_move_on] = ReadCmdButtonGroupMouseMoveOn;
    t[CMD_button_group_mouse_move_off] = ReadCmdButtonGroupMouseMoveOff;
    t[CMD_button_release] = ReadCmdButtonRelease;
    t[CMD_button_group_release] = ReadCmdButtonGroupRelease;
    // 383-398 screen transitions
    t[CMD_screen_start_effect] = ReadCmdScreenStartEffect;
    t[CMD_screen_fade] = ReadCmdScreenFade;
    // Circle and wave have four forms each: in, fade in, out and fade out. Mosaic and blur below
    // have just in and out, so the missing fade lines are not gaps in the pattern of this list.
    t[CMD_screen_circle_in] = ReadCmdScreenCircleIn;
    t[CMD_screen_circle_fade_in] = ReadCmdScreenCircleFadeIn;
    t[CMD_screen_circle_out] = ReadCmdScreenCircleOut;
    t[CMD_screen_circle_fade_out] = ReadCmdScreenCircleFadeOut;
    t[CMD_screen_wave_in] = ReadCmdScreenWaveIn;
    t[CMD_screen_wave_fade_in] = ReadCmdScreenWaveFadeIn;
    t[CMD_screen_wave_out] = ReadCmdScreenWaveOut;
    t[CMD_screen_wave_fade_out] = ReadCmdScreenWaveFadeOut;
    t[CMD_screen_mosaic_in] = ReadCmdScreenMosaicIn;
    t[CMD_screen_mosaic_out] = ReadCmdScreenMosaicOut;
    t[CMD_screen_blur_in] = ReadCmdScreenBlurIn;
    t[CMD_screen_blur_out] = ReadCmdScreenBlurOut;
    t[CMD_screen_mapping] = ReadCmdScreenMapping;
    // The starting commands are all bound to outside handlers, while this one is inline and
    // returns the result of QVLayer::StopScreenEffect.
    t[CMD_screen_stop_effect] = ReadCmdScreenStopEffect;
    // 399-441 system and window commands
    t[CMD_create_window] = ReadCmdCreateWindow;
    // The id has no set_ prefix but the handler name has Set in it. The assignment alone links the
    // two, so a rename on either side must be repeated here.
    t[CMD_window_size] = ReadCmdSetWindowSize;
    t[CMD_permit_multi_boot] = ReadCmdPermitMultiBoot;
    t[CMD_image_path] = ReadCmdImagePath;
    t[CMD_sound_path] = ReadCmdSoundPath;
    t[CMD_movie_path] = ReadCmdMoviePath;
    t[CMD_save_path] = ReadCmdSavePath;
    t[CMD_script_path] = ReadCmdScriptPath;
    t[CMD_full_active] = ReadCmdFullActive;
    t[CMD_focus_active] = ReadCmdFocusActive;
    t[CMD_wait] = ReadCmdWait;
    t[CMD_window_mode] = ReadCmdWindowMode;
    t[CMD_window_title] = ReadCmdWindowTitle;
    t[CMD_get_window_position] = ReadCmdGetWindowPosition;
    t[CMD_set_window_position_x] = ReadCmdSetWindowPositionX;
    t[CMD_set_window_position_y] = ReadCmdSetWindowPositionY;
    t[CMD_window_minimize] = ReadCmdWindowMinimize;
    t[CMD_window_show] = ReadCmdWindowShow;
    t[CMD_window_hide] = ReadCmdWindowHide;
    t[CMD_window_flash] = ReadCmdWindowFlash;
    t[CMD_screen_clear_color] = ReadCmdScreenClearColor;
    t[CMD_valid_effect] = ReadCmdValidEffect;
    t[CMD_invalid_effect] = ReadCmdInvalidEffect;
    // This only gives the command its slot; the table is constant, so nothing a script does at run
    // time can add or replace an entry in it.
    t[CMD_new_command] = ReadCmdNewCommand;
    t[CMD_get_fps] = ReadCmdGetFPS;
    t[CMD_mouse_show] = ReadCmdMouseShow;
    t[CMD_mouse_hide] = ReadCmdMouseHide;
    t[CMD_set_mouse_pointer] = ReadCmdSetMousePointer;
    t[CMD_reset_mouse_pointer] = ReadCmdResetMousePointer;
    t[CMD_mouse_pointer_offset] = ReadCmdMousePointerOffset;
    t[CMD_start_command_execute] = ReadCmdStartCommandExecute;
    t[CMD_stop_command_execute] = ReadCmdStopCommandExecute;
    t[CMD_start_screen_update] = ReadCmdStartScreenUpdate;
    t[CMD_stop_screen_update] = ReadCmdStopScreenUpdate;
    t[CMD_save_screen] = ReadCmdSaveScreen;
    t[CMD_message_box] = ReadCmdMessageBox;
    t[CMD_vmessage_box] = ReadCmdVMessageBox;
    t[CMD_system_log_on] = ReadCmdSystemLogOn;
    t[CMD_system_log_off] = ReadCmdSystemLogOff;
    t[CMD_void] = ReadCmdVoid;
    t[CMD_void_end] = ReadCmdVoidEnd;
    // Since this slot is filled, no_operation is found as a built command and succeeds. Removing
    // the line would make the lookup return null, which is treated as a failure and not as doing
    // nothing.
    t[CMD_no_operation] = ReadCmdNoOperation;
    t[CMD_reset] = ReadCmdReset;
    // The handler reports success in both cases, so ending the script depends on the reader
    // recognising this id and not on the value that comes back.
    t[CMD_end] = ReadCmdEnd;
    // 443-455 sounds
    t[CMD_sound] = ReadCmdSound;
    t[CMD_sound_load] = ReadCmdSoundLoad;
    t[CMD_sound_play] = ReadCmdSoundPlay;
    t[CMD_sound_pause] = ReadCmdSoundPause;
    t[CMD_sound_stop] = ReadCmdSoundStop;
    t[CMD_sound_volume] = ReadCmdSoundVolume;
    t[CMD_sound_pan] = ReadCmdSoundPan;
    t[CMD_sound_speed] = ReadCmdSoundSpeed;
    // State, length and position are read through ids of their own, next to those that change the
    // sound. Movies below follow the same division, so compare both groups when a playback command
    // is added.
    t[CMD_sound_state] = ReadCmdSoundState;
    t[CMD_sound_length] = ReadCmdSoundLength;
    t[CMD_sound_set_position] = ReadCmdSoundSetPosition;
    t[CMD_sound_get_position] = ReadCmdSoundGetPosition;
    t[CMD_sound_release] = ReadCmdSoundRelease;
    // 456-467 movies
    t[CMD_movie] = ReadCmdMovie;
    t[CMD_movie_play] = ReadCmdMoviePlay;
    t[CMD_movie_pause] = ReadCmdMoviePause;
    t[CMD_movie_stop] = ReadCmdMovieStop;
    t[CMD_movie_volume] = ReadCmdMovieVolume;
    t[CMD_movie_pan] = ReadCmdMoviePan;
    t[CMD_movie_speed] = ReadCmdMovieSpeed;
    t[CMD_movie_state] = ReadCmdStopMovie;
    t[CMD_movie_length] = ReadCmdMovieLength;
    t[CMD_movie_set_position] = ReadCmdMovieSetPosition;
    t[CMD_movie_get_position] = ReadCmdMovieGetPosition;
    t[CMD_movie_release] = ReadCmdMovieRelease;
    // 468-497 key groups, the key wait and the mouse
    t[CMD_key_group] = ReadCmdKeyGroup;
    t[CMD_set_key] = ReadCmdSetKey;
    t[CMD_delete_key] = ReadCmdDeleteKey;
    // The combined keys have a set and a reset command, while plain keys above and wait keys below
    // use set and delete. The wording differs between the pairs, so check the id before adding a
    // matching line.
    t[CMD_set_and_key] = ReadCmdSetAndKey;
    t[CMD_reset_and_key] = ReadCmdResetAndKey;
    t[CMD_set_wait_key] = ReadCmdSetWaitKey;
    t[CMD_delete_wait_key] = ReadCmdDeleteWaitKey;
    t[CMD_key_wait] = ReadCmdKeyWait;
    t[CMD_key_wait_hold] = ReadCmdKeyWaitHold;
    t[CMD_key_hold_release] = ReadCmdKeyHoldRelease;
    t[CMD_key_set_function] = ReadCmdKeySetFunction;
    t[CMD_key_reset_function] = ReadCmdKeyResetFunction;
    t[CMD_key_valid] = ReadCmdKeyValid;
    t[CMD_key_invalid] = ReadCmdKeyInvalid;
    // Left, right and wheel click each have a valid and an invalid id with separate handlers. They
    // are independent of key_valid and key_invalid above as far as the table goes.
    t[CMD_left_click_valid] = ReadCmdLeftClickValid;
    t[CMD_left_click_invalid] = ReadCmdLeftClickInvalid;
    t[CMD_right_click_valid] = ReadCmdRightClickValid;
    t[CMD_right_click_invalid] = ReadCmdRightClickInvalid;
    t[CMD_wheel_click_valid] = ReadCmdWheelClickValid;
    t[CMD_wheel_click_invalid] = ReadCmdWheelClickInvalid;
    t[CMD_key_lock_interval] = ReadCmdKeyLockInterval;
    // The capitals in DPush do not follow from the id, so the handler name has to be taken from
    // its declaration.
    t[CMD_key_dpush_interval] = ReadCmdKeyDPushInterval;
    t[CMD_get_key_state] = ReadCmdGetKeyState;
    t[CMD_input_key] = ReadCmdInputKey;
    t[CMD_free_key] = ReadCmdFreeKey;
    t[CMD_key_group_release] = ReadCmdKeyGroupRelease;
    t[CMD_get_mouse_x] = ReadCmdGetMouseX;
    t[CMD_get_mouse_y] = ReadCmdGetMouseY;
    t[CMD_set_mouse_x] = ReadCmdSetMouseX;
    t[CMD_set_mouse_y] = ReadCmdSetMouseY;
    // 498-512 save and load
    t[CMD_save] = ReadCmdSave;
    t[CMD_save_global] = ReadCmdSaveGlobal;
    t[CMD_load] = ReadCmdLoad;
    t[CMD_load_global] = ReadCmdLoadGlobal;
    t[CMD_save_window_position] = ReadCmdSaveWindowPosition;
    // The negative form is written with a not_ prefix here and not with an _off suffix. Five
    // settings follow this pattern: window position, window mode, window show, sound position and
    // movie position.
    t[CMD_not_save_window_position] = ReadCmdNotSaveWindowPosition;
    t[CMD_save_window_mode] = ReadCmdSaveWindowMode;
    t[CMD_not_save_window_mode] = ReadCmdNotSaveWindowMode;
    t[CMD_save_window_show] = ReadCmdSaveWindowShow;
    t[CMD_not_save_window_show] = ReadCmdNotSaveWindowShow;
    t[CMD_save_sound_position] = ReadCmdSaveSoundPosition;
    t[CMD_not_save_sound_position] = ReadCmdNotSaveSoundPosition;
    t[CMD_save_movie_position] = ReadCmdSaveMoviePosition;
    t[CMD_not_save_movie_position] = ReadCmdNotSaveMoviePosition;
    t[CMD_check_file] = ReadCmdCheckFile;
    // 513-521 time events
    t[CMD_time_event] = ReadCmdTimeEvent;
    t[CMD_time_event_set] = ReadCmdTimeEventSet;
    t[CMD_time_event_start] = ReadCmdTimeEventStart;
    // Start, pause and stop each have a second id with all_ in it. Set and release have no such
    // form in this group; clear_event is bound with the clear commands.
    t[CMD_time_event_all_start] = ReadCmdTimeEventAllStart;
    t[CMD_time_event_pause] = ReadCmdTimeEventPause;
    t[CMD_time_event_all_pause] = ReadCmdTimeEventAllPause;
    t[CMD_time_event_stop] = ReadCmdTimeEventStop;
    t[CMD_time_event_all_stop] = ReadCmdTimeEventAllStop;
    t[CMD_time_event_release] = ReadCmdTimeEventRelease;
    // 522-551 menus
    t[CMD_menu_main_bar] = ReadCmdMenuMainBar;
    t[CMD_menu_popup_bar] = ReadCmdMenuPopupBar;
    t[CMD_menu_system_bar] = ReadCmdMenuSystemBar;
    t[CMD_menu_main_bar_set] = ReadCmdMenuMainBarSet;
    t[CMD_menu] = ReadCmdMenu;
    t[CMD_menu_set] = ReadCmdMenuSet;
    t[CMD_menu_sub_set] = ReadCmdMenuSubSet;
    // Spelled with Ex, unlike ReadCmdAnimationEX above. This is a slot separate from menu_sub_set,
    // so the two forms can be changed independently.
    t[CMD_menu_sub_set_ex] = ReadCmdMenuSubSetEx;
    t[CMD_menu_separator_set] = ReadCmdMenuSeparatorSet;
    t[CMD_menu_separator_sub_set] = ReadCmdMenuSeparatorSubSet;
    t[CMD_menu_system_menu_reset] = ReadCmdMenuSystemMenuReset;
    t[CMD_menu_before_name] = ReadCmdMenuBeforeName;
    t[CMD_menu_valid] = ReadCmdMenuValid;
    t[CMD_menu_invalid] = ReadCmdMenuInvalid;
    t[CMD_menu_check] = ReadCmdMenuCheck;
    t[CMD_menu_radio_check] = ReadCmdMenuRadioCheck;
    t[CMD_menu_uncheck] = ReadCmdMenuUncheck;
    t[CMD_menu_function_set] = ReadCmdMenuFunctionSet;
    t[CMD_menu_function_reset] = ReadCmdMenuFunctionReset;
    t[CMD_menu_radio_group] = ReadCmdMenuRadioGroup;
    // The id has shortcut as one word, the handler writes ShortCut with two capitals.
    t[CMD_menu_shortcut_key] = ReadCmdMenuShortCutKey;
    t[CMD_menu_caption] = ReadCmdMenuCaption;
    t[CMD_menu_full_show_y_pos] = ReadCmdMenuFullShowYPos;
    t[CMD_menu_show] = ReadCmdMenuShow;
    t[CMD_menu_hide] = ReadCmdMenuHide;
    t[CMD_menu_popup_show] = ReadCmdMenuPopupShow;
    t[CMD_menu_release] = ReadCmdMenuRelease;
    // Four release commands share this end of the group: the menu, a position in it, a position in
    // a sub menu, and the bar. Each has its own handler, so the target is known from the id before
    // any parameter is read.
    t[CMD_menu_release_pos] = ReadCmdMenuReleasePos;
    t[CMD_menu_release_sub_pos] = ReadCmdMenuReleaseSubPos;
    t[CMD_menu_bar_release] = ReadCmdMenuBarRelease;
    // 552-555 task tray
    t[CMD_task_tray_icon_set] = ReadCmdTaskTrayIconSet;
    t[CMD_task_tray_tool_tip] = ReadCmdTaskTrayToolTip;
    t[CMD_task_tray_icon_delete] = ReadCmdTaskTrayIconDelete;
    t[CMD_task_tray_menu_show] = ReadCmdTaskTrayMenuShow;
    // 556-569 tool hints
    t[CMD_tool_hint] = ReadCmdToolHint;
    t[CMD_tool_hint_balloon] = ReadCmdToolHintBalloon;
    t[CMD_tool_hint_text] = ReadCmdToolHintText;
    t[CMD_tool_hint_rect] = ReadCmdToolHintRect;
    t[CMD_tool_hint_show_timing] = ReadCmdToolHintShowTiming;
    t[CMD_tool_hint_show] = ReadCmdToolHintShow;
    t[CMD_tool_hint_hide] = ReadCmdToolHintHide;
    t[CMD_tool_hint_back_color] = ReadCmdToolHintBackColor;
    t[CMD_tool_hint_text_color] = ReadCmdToolHintTextColor;
    t[CMD_tool_hint_position] = ReadCmdToolHintPosition;
    t[CMD_tool_hint_mouse] = ReadCmdToolHintMouse;
    t[CMD_tool_hint_width] = ReadCmdToolHintWidth;
    t[CMD_tool_hint_show_function] = ReadCmdToolHintShowFunction;
    t[CMD_tool_hint_release] = ReadCmdToolHintRelease;
    // 570-586 clear commands
    t[CMD_clear_variable] = ReadCmdClearVariable;
    t[CMD_clear_text] = ReadCmdClearText;
    t[CMD_clear_text_log] = ReadCmdClearTextLog;
    t[CMD_clear_layer] = ReadCmdClearLayer;
    // Bound to the inline handler, which releases every animation through QVAnimation::ReleaseAll.
    // The other clear commands in this section go to handlers defined elsewhere.
    t[CMD_clear_animation] = ReadCmdClearAnimation;
    t[CMD_clear_bar] = ReadCmdClearBar;
    t[CMD_clear_script] = ReadCmdClearScript;
    t[CMD_clear_select] = ReadCmdClearSelect;
    t[CMD_clear_function] = ReadCmdClearFunction;
    t[CMD_clear_button] = ReadCmdClearButton;
    t[CMD_clear_new_command] = ReadCmdClearNewCommand;
    t[CMD_clear_sound] = ReadCmdClearSound;
    t[CMD_clear_movie] = ReadCmdClearMovie;
    t[CMD_clear_event] = ReadCmdClearEvent;
    t[CMD_clear_menu] = ReadCmdClearMenu;
    t[CMD_clear_tool_hint] = ReadCmdClearToolHint;
    // This is a single handler, not a walk over the slots above. Adding a new clear command to the
    // table does not by itself make clear_all cover it.
    t[CMD_clear_all] = ReadCmdClearAll;
    // 587-593 date and time
    t[CMD_year] = ReadCmdYear;
    t[CMD_month] = ReadCmdMonth;
    t[CMD_day] = ReadCmdDay;
    t[CMD_week] = ReadCmdWeek;
    t[CMD_hour] = ReadCmdHour;
    t[CMD_minute] = ReadCmdMinute;
    t[CMD_second] = ReadCmdSecond;
    // 594-603 debug and release settings
    t[CMD_debug_error_ignore] = ReadCmdDebugErrorIgnore;
    t[CMD_debug_error_stop] = ReadCmdDebugErrorStop;
    t[CMD_debug_message] = ReadCmdDebugMessage;
    t[CMD_debug_only] = ReadCmdDebugOnly;
    // The start and the end of a debug_only part are two ids, and release_only below is built the
    // same way. The table binds all four in any build, since no line here depends on a build
    // setting.
    t[CMD_debug_only_end] = ReadCmdDebugOnlyEnd;
    t[CMD_release_system_log_name] = ReadCmdReleaseSystemLogName;
    t[CMD_release_error_message_title] = ReadCmdReleaseErrorMessageTitle;
    t[CMD_release_error_message] = ReadCmdReleaseErrorMessage;
    t[CMD_release_only] = ReadCmdReleaseOnly;
    t[CMD_release_only_end] = ReadCmdReleaseOnlyEnd;
    // 605 the label line
    t[kCmdLabel] = ReadCmdLabel;
    // The label line above uses kCmdLabel, which has the highest id, 605. That fixes the array
    // length: slots 0 to 605 make 606 entries. The finished array is returned by value, and as the
    // whole function runs during compilation, this costs nothing at run time.
    return t;
}

// Being constexpr, this forces the table to be built by the compiler, so it is complete before any
// start-up code runs. An id of 606 or more in BuildHandlerTable would then stop the build, because
// an access past the end is not allowed in a constant expression. The length 606 appears here, in
// the return type and in the local array; the three must be changed together, since arrays of
// different length are different types.
constexpr std::array<QVCommandHandler, 606> kHandlers = BuildHandlerTable();

}  // namespace

// The one function here that other source files can link to; the table and the inline handlers
// stay private in the unnamed namespace. Callers must test the result for null before calling it.
// Null stands both for an id beyond the table and for a slot without a handler, and the two cannot
// be told apart from the result.
QVCommandHandler GetCommandHandler(uint32_t id) {
    // The range test comes first because indexing a std::array is not required to check its
    // bounds. Id 605 gives the label handler and 606 gives null. The id is unsigned, so a negative
    // number converted on the way in, such as -1, arrives as 4294967295 and is turned away by the
    // same test.
    return id < kHandlers.size() ? kHandlers[id] : nullptr;
}
