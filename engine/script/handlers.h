// Command handlers that the reader dispatches by id. Each takes no arguments, reads its own
// parameters through the parameter getters and returns false when the command failed.
#pragma once

// Variables and numeric commands (ids 0-14).
bool ReadCmdValue();
// ReportCountError returns false whether or not its line reached the log, so a handler can return
// its result directly. ReportError and the other reporters return whether the line was logged,
// which is often true, so a handler that fails after one of them has to return false on its own.
bool ReadCmdGlobalValue();
// The reader keeps the names it resolved for a line while QVNameEpoch::Now() stays the same. A
// change to the variable tables therefore has to call Changed(): a name resolved at count 1 is
// looked up again once the count is 2, and without the step the line would go on using the old
// result.
bool ReadCmdLocalValue();
bool ReadCmdString();
bool ReadCmdGlobalString();
bool ReadCmdLocalString();
bool ReadCmdVariableSearch();
bool ReadCmdCalc();
bool ReadCmdTextString();
bool ReadCmdRand();
bool ReadCmdSin();
bool ReadCmdCos();
bool ReadCmdAtan();
bool ReadCmdToInteger();
// Taking a name out of a variable table is a change for QVNameEpoch just as adding one is, since a
// kept result may still lead to the removed entry.
bool ReadCmdVariableRelease();

// Frame-driver commands of the system group.
bool ReadCmdCreateWindow();
bool ReadCmdWait();
bool ReadCmdStartCommandExecute();
bool ReadCmdStopCommandExecute();
// Nothing reaches DebugLog.txt before QVDebugLog::Close. Its write argument decides for the whole
// log at once, so false also drops the messages gathered earlier in the run.
bool ReadCmdSystemLogOn();
bool ReadCmdSystemLogOff();

// Layers (ids 151-193; 176 and 177 run inline).
bool ReadCmdLayer();
bool ReadCmdRectLayer();
bool ReadCmdCopyLayer();
bool ReadCmdScreenCopyLayer();
bool ReadCmdLayerShow();
bool ReadCmdLayerHide();
bool ReadCmdLayerColorFill();
bool ReadCmdLayerRotate();
bool ReadCmdLayerLoopRotate();
bool ReadCmdLayerStopRotate();
bool ReadCmdLayerMovePosition();
bool ReadCmdLayerStopPosition();
bool ReadCmdLayerMoveCut();
bool ReadCmdLayerStopCut();
bool ReadCmdLayerGetPositionX();
bool ReadCmdLayerGetPositionY();
bool ReadCmdLayerGetPositionW();
bool ReadCmdLayerGetPositionH();
bool ReadCmdLayerGetCutX();
bool ReadCmdLayerGetCutY();
bool ReadCmdLayerGetCutW();
bool ReadCmdLayerGetCutH();
bool ReadCmdLayerGetAngle();
bool ReadCmdLayerChangeDepth();
bool ReadCmdLayerAlpha();
bool ReadCmdLayerColorKey();
bool ReadCmdLayerSave();
bool ReadCmdLayerReset();
bool ReadCmdLayerRelease();
bool ReadCmdLayerAlphaMask();
bool ReadCmdLayerColorReverse();
bool ReadCmdLayerMosaic();
bool ReadCmdLayerStopMosaic();
bool ReadCmdLayerBlur();
bool ReadCmdLayerStopBlur();
bool ReadCmdLayerHorizontalQuake();
bool ReadCmdLayerVerticalQuake();
bool ReadCmdLayerRandomQuake();
bool ReadCmdLayerStopQuake();
bool ReadCmdLayerMapping();
bool ReadCmdLayerStopMapping();

// Screen transitions (ids 383-397; 398 runs inline).
bool ReadCmdScreenStartEffect();
bool ReadCmdScreenFade();
bool ReadCmdScreenCircleIn();
bool ReadCmdScreenCircleFadeIn();
bool ReadCmdScreenCircleOut();
bool ReadCmdScreenCircleFadeOut();
bool ReadCmdScreenWaveIn();
bool ReadCmdScreenWaveFadeIn();
bool ReadCmdScreenWaveOut();
bool ReadCmdScreenWaveFadeOut();
bool ReadCmdScreenMosaicIn();
bool ReadCmdScreenMosaicOut();
bool ReadCmdScreenBlurIn();
bool ReadCmdScreenBlurOut();
bool ReadCmdScreenMapping();

// Animations (ids 194-203).
bool ReadCmdAnimation();
bool ReadCmdAnimationEX();
bool ReadCmdAnimationPlay();
bool ReadCmdAnimationPause();
bool ReadCmdAnimationStop();
bool ReadCmdAnimationSetPast();
bool ReadCmdAnimationSetCut();
bool ReadCmdAnimationSetPosition();
bool ReadCmdAnimationState();
bool ReadCmdAnimationRelease();

// Labels, jumps, script files, if chains and loops (ids 276-287, the label line 605).
bool ReadCmdGoto();
bool ReadCmdJump();
bool ReadCmdLabel();
bool ReadCmdScriptLoad();
// ReportError asks the script position source for path and line at the moment of the report, not
// when the command began. A failure reported after the position has moved carries the new place.
bool ReadCmdScriptChange();
bool ReadCmdScriptRelease();
bool ReadCmdIf();
bool ReadCmdElseIf();
bool ReadCmdElse();
bool ReadCmdEndIf();
bool ReadCmdLoop();
bool ReadCmdLoopExit();
bool ReadCmdLoopEnd();

// Script functions (ids 345-351).
bool ReadCmdFunctionDeclaration();
bool ReadCmdFunction();
bool ReadCmdFunctionCall();
bool ReadCmdFunctionValParam();
bool ReadCmdFunctionStrParam();
bool ReadCmdFunctionExit();
bool ReadCmdFunctionEnd();

// Selection lists and their settings (ids 288-344; the switches and 299 run inline).
bool ReadCmdSelect();
bool ReadCmdVarSelect();
bool ReadCmdSelectCancel();
bool ReadCmdNotSelectedImage();
bool ReadCmdSelectedImage();
bool ReadCmdSelectTextOffsetX();
bool ReadCmdSelectTextOffsetY();
bool ReadCmdSelectFont();
bool ReadCmdSelectFontFace();
bool ReadCmdSelectFontSize();
bool ReadCmdSelectFontColor();
bool ReadCmdSelectFontAlpha();
bool ReadCmdSelectFontBoldItalic();
bool ReadCmdSelectTextForm();
bool ReadCmdSelectTextArrangement();
bool ReadCmdSelectTextCharaSpace();
bool ReadCmdSelectTextLineSpace();
bool ReadCmdSelectTextAutoLineSpace();
bool ReadCmdSelectTextLineSize();
bool ReadCmdSelectTextShadowColor();
bool ReadCmdSelectTextShadowAlpha();
bool ReadCmdSelectTextShadowPosition();
bool ReadCmdSelectTextAngle();
bool ReadCmdSelectTextTabSize();
bool ReadCmdSelectRubyFont();
bool ReadCmdSelectRubyFace();
bool ReadCmdSelectRubySize();
bool ReadCmdSelectRubyColor();
bool ReadCmdSelectRubyAlpha();
bool ReadCmdSelectRubyBoldItalic();
bool ReadCmdSelectRubyArrangement();
bool ReadCmdSelectRubyShadowColor();
bool ReadCmdSelectRubyShadowAlpha();
bool ReadCmdSelectRubyShadowPosition();
// A QVKeySet holds a group once. Adding the group again with another state only warns, returns
// true and keeps the old state, so changing the wanted state takes a Remove first.
bool ReadCmdSelectKey();
bool ReadCmdSelectDeleteKey();
bool ReadCmdSelectPrevKey();
bool ReadCmdSelectDeletePrevKey();
bool ReadCmdSelectNextKey();
bool ReadCmdSelectDeleteNextKey();
bool ReadCmdSelectRect();
bool ReadCmdSelectMotion();

// Buttons and button groups (ids 352-382; 368 and 369 run inline).
bool ReadCmdButton();
bool ReadCmdRectButton();
bool ReadCmdButtonShow();
bool ReadCmdButtonCheck();
bool ReadCmdButtonSetFunc();
bool ReadCmdButtonResetFunc();
// Bindings match by slot, not by bits. A double push is state 14, which falls in slot 4, so a
// binding for now_push (10, slot 3) does not fire on it; nor does one for push (2, slot 2) fire in
// the first frame of a press.
bool ReadCmdButtonSetOnOffKey();
bool ReadCmdButtonResetOnOffKey();
bool ReadCmdButtonOffAlpha();
bool ReadCmdButtonOnAlpha();
bool ReadCmdButtonValid();
bool ReadCmdButtonInvalid();
bool ReadCmdButtonSetRect();
bool ReadCmdButtonResetRect();
bool ReadCmdButtonSetState();
bool ReadCmdButtonSetStay();
bool ReadCmdButtonGroup();
bool ReadCmdButtonGroupSetButton();
bool ReadCmdButtonGroupDeleteButton();
bool ReadCmdButtonGroupSetPrevKey();
bool ReadCmdButtonGroupDeletePrevKey();
bool ReadCmdButtonGroupSetNextKey();
bool ReadCmdButtonGroupDeleteNextKey();
bool ReadCmdButtonGroupLoopOn();
bool ReadCmdButtonGroupLoopOff();
bool ReadCmdButtonGroupMouseMoveOn();
bool ReadCmdButtonGroupMouseMoveOff();
bool ReadCmdButtonRelease();
bool ReadCmdButtonGroupRelease();

// Bars and slide bars (ids 263-275).
bool ReadCmdBar();
bool ReadCmdBarShow();
bool ReadCmdBarSetFunc();
bool ReadCmdBarResetFunc();
bool ReadCmdBarRange();
bool ReadCmdBarSetValue();
bool ReadCmdBarGetValue();
bool ReadCmdBarValid();
bool ReadCmdBarInvalid();
bool ReadCmdBarFadeTime();
bool ReadCmdBarOffAlpha();
bool ReadCmdBarOnAlpha();
bool ReadCmdBarRelease();

// Tool hints (ids 556-569).
bool ReadCmdToolHint();
bool ReadCmdToolHintBalloon();
bool ReadCmdToolHintText();
bool ReadCmdToolHintRect();
bool ReadCmdToolHintShowTiming();
bool ReadCmdToolHintShow();
bool ReadCmdToolHintHide();
bool ReadCmdToolHintBackColor();
bool ReadCmdToolHintTextColor();
bool ReadCmdToolHintPosition();
bool ReadCmdToolHintMouse();
bool ReadCmdToolHintWidth();
bool ReadCmdToolHintShowFunction();
bool ReadCmdToolHintRelease();

// Time events (ids 513-521).
bool ReadCmdTimeEvent();
bool ReadCmdTimeEventSet();
bool ReadCmdTimeEventStart();
bool ReadCmdTimeEventAllStart();
bool ReadCmdTimeEventPause();
bool ReadCmdTimeEventAllPause();
bool ReadCmdTimeEventStop();
bool ReadCmdTimeEventAllStop();
bool ReadCmdTimeEventRelease();

// Clear commands (ids 570-586 but 574, which the dispatch runs inline).
bool ReadCmdClearVariable();
bool ReadCmdClearText();
bool ReadCmdClearTextLog();
bool ReadCmdClearLayer();
bool ReadCmdClearBar();
bool ReadCmdClearScript();
bool ReadCmdClearSelect();
bool ReadCmdClearFunction();
bool ReadCmdClearButton();
bool ReadCmdClearNewCommand();
bool ReadCmdClearSound();
bool ReadCmdClearMovie();
bool ReadCmdClearEvent();
bool ReadCmdClearMenu();
// menus
bool ReadCmdMenuMainBar();
bool ReadCmdMenuPopupBar();
bool ReadCmdMenuSystemBar();
bool ReadCmdMenuMainBarSet();
bool ReadCmdMenu();
bool ReadCmdMenuSet();
bool ReadCmdMenuSubSet();
bool ReadCmdMenuSubSetEx();
bool ReadCmdMenuSeparatorSet();
bool ReadCmdMenuSeparatorSubSet();
bool ReadCmdMenuSystemMenuReset();
bool ReadCmdMenuBeforeName();
bool ReadCmdMenuValid();
bool ReadCmdMenuInvalid();
bool ReadCmdMenuCheck();
bool ReadCmdMenuRadioCheck();
bool ReadCmdMenuUncheck();
bool ReadCmdMenuFunctionSet();
bool ReadCmdMenuFunctionReset();
bool ReadCmdMenuRadioGroup();
// GetVirtualKey tries its fixed table first, so code 200 gives VK_UP on any layout. A code outside
// the table goes through MapVirtualKeyA and can give another key on another layout; a result of 0
// means there is no key to bind.
bool ReadCmdMenuShortCutKey();
bool ReadCmdMenuCaption();
bool ReadCmdMenuFullShowYPos();
bool ReadCmdMenuShow();
bool ReadCmdMenuHide();
bool ReadCmdMenuPopupShow();
bool ReadCmdMenuRelease();
bool ReadCmdMenuReleasePos();
bool ReadCmdMenuReleaseSubPos();
bool ReadCmdMenuBarRelease();
// This and ReadCmdClearAll belong to the clear ids 570-586, although they stand after the menus.
// Seventeen ids less the inline 574 make sixteen handlers: fourteen above the menus and these two.
bool ReadCmdClearToolHint();
bool ReadCmdClearAll();

// Debug and release-setting commands (ids 594-603).
bool ReadCmdDebugErrorIgnore();
// ReportError and ReportReadError set both script_error and error_seen, ReportInternalError sets
// error_seen alone, and ReportWarning sets neither.
bool ReadCmdDebugErrorStop();
// Script text has to reach WriteLog as the argument of a "%s", since a percent sign in the format
// itself would be read as a conversion.
bool ReadCmdDebugMessage();
bool ReadCmdDebugOnly();
bool ReadCmdDebugOnlyEnd();
bool ReadCmdReleaseSystemLogName();
bool ReadCmdReleaseErrorMessageTitle();
bool ReadCmdReleaseErrorMessage();
bool ReadCmdReleaseOnly();
bool ReadCmdReleaseOnlyEnd();

// Window, configuration, mouse, message-box, screenshot and task-tray commands (ids 399-441,
// 552-555, beside the frame-driver commands above).
bool ReadCmdSetWindowSize();
bool ReadCmdPermitMultiBoot();
bool ReadCmdImagePath();
bool ReadCmdSoundPath();
bool ReadCmdMoviePath();
bool ReadCmdSavePath();
bool ReadCmdScriptPath();
bool ReadCmdFullActive();
bool ReadCmdFocusActive();
bool ReadCmdWindowMode();
bool ReadCmdWindowTitle();
bool ReadCmdGetWindowPosition();
bool ReadCmdSetWindowPositionX();
bool ReadCmdSetWindowPositionY();
bool ReadCmdWindowMinimize();
bool ReadCmdWindowShow();
bool ReadCmdWindowHide();
bool ReadCmdWindowFlash();
bool ReadCmdScreenClearColor();
bool ReadCmdValidEffect();
bool ReadCmdInvalidEffect();
// Command aliases are among the tables that QVNameEpoch counts, so a change to them must raise the
// count before a line already resolved runs again.
bool ReadCmdNewCommand();
bool ReadCmdGetFPS();
bool ReadCmdMouseShow();
bool ReadCmdMouseHide();
bool ReadCmdSetMousePointer();
bool ReadCmdResetMousePointer();
bool ReadCmdMousePointerOffset();
bool ReadCmdStartScreenUpdate();
bool ReadCmdStopScreenUpdate();
bool ReadCmdSaveScreen();
bool ReadCmdMessageBox();
bool ReadCmdVMessageBox();
bool ReadCmdVoid();
bool ReadCmdVoidEnd();
bool ReadCmdReset();
bool ReadCmdTaskTrayIconSet();
bool ReadCmdTaskTrayToolTip();
bool ReadCmdTaskTrayIconDelete();
bool ReadCmdTaskTrayMenuShow();

// Saving (ids 498, 499, 502-512).
bool ReadCmdSave();
bool ReadCmdSaveGlobal();
// CauseLine() is empty when no cause is known, so it can be appended to a failure message without
// a test.
bool ReadCmdLoad();
bool ReadCmdLoadGlobal();
bool ReadCmdSaveWindowPosition();
bool ReadCmdNotSaveWindowPosition();
bool ReadCmdSaveWindowMode();
bool ReadCmdNotSaveWindowMode();
bool ReadCmdSaveWindowShow();
bool ReadCmdNotSaveWindowShow();
bool ReadCmdSaveSoundPosition();
bool ReadCmdNotSaveSoundPosition();
bool ReadCmdSaveMoviePosition();
bool ReadCmdNotSaveMoviePosition();
bool ReadCmdCheckFile();

// Sounds (ids 443-455).
bool ReadCmdSound();
bool ReadCmdSoundLoad();
bool ReadCmdSoundPlay();
bool ReadCmdSoundPause();
bool ReadCmdSoundStop();
bool ReadCmdSoundVolume();
bool ReadCmdSoundPan();
bool ReadCmdSoundSpeed();
bool ReadCmdSoundState();
bool ReadCmdSoundLength();
bool ReadCmdSoundSetPosition();
bool ReadCmdSoundGetPosition();
bool ReadCmdSoundRelease();

// Key groups, the key wait, keyboard and mouse switches and the mouse position (ids 468-497).
bool ReadCmdKeyGroup();
// GetKeyCode gives 0 for an unknown name, which has to be caught before AddKey, as that takes any
// byte. AddKey inserts in ascending order because HasKey and DeleteKey search by halves.
bool ReadCmdSetKey();
// A group emptied while pushed is not stuck: without keys Update reads it as up, so state 2
// becomes 9 and then 1.
bool ReadCmdDeleteKey();
// With allKeys set, one key up makes the whole group up. Update tests for an empty group first, or
// the loop over no keys would leave it down for ever.
bool ReadCmdSetAndKey();
bool ReadCmdResetAndKey();
// Match returns the lowest index, so when two bound groups are in their wanted states in the same
// frame, the one added first wins.
bool ReadCmdSetWaitKey();
bool ReadCmdDeleteWaitKey();
bool ReadCmdKeyWait();
bool ReadCmdKeyWaitHold();
bool ReadCmdKeyHoldRelease();
// SetFunction silently ignores a state without a slot, such as 8, so the state has to be checked
// beforehand. A second name for the same state replaces the first.
bool ReadCmdKeySetFunction();
bool ReadCmdKeyResetFunction();
bool ReadCmdKeyValid();
bool ReadCmdKeyInvalid();
bool ReadCmdLeftClickValid();
bool ReadCmdLeftClickInvalid();
bool ReadCmdRightClickValid();
bool ReadCmdRightClickInvalid();
bool ReadCmdWheelClickValid();
bool ReadCmdWheelClickInvalid();
// With an interval of 3 and the key kept down, the frames read 0x2a, 0x21, 0x21, 0x2a: the counter
// starts at 3, drops by one at each update, and a push gets through again when it reaches 0.
bool ReadCmdKeyLockInterval();
// With an interval of 2, a press one or two frames after the release is a double push. If the keys
// are still up in the second frame, the counter is 0 and the pending flag is cleared, so a press
// in the third is single.
bool ReadCmdKeyDPushInterval();
// The state is a set of bits, so comparing it with 10 misses 0x2a (now_push with the lock bit).
// KeyStateSlot strips the held and lock bits and gives 3.
bool ReadCmdGetKeyState();
// SetHold adds 0x10 to the state, so push is stored as 0x12. KeyStateSlot ignores that bit, and
// bindings go on matching the frozen group.
bool ReadCmdInputKey();
// ReleaseHold clears only the held bit and leaves the keys to the next Update: a group freed from
// 0x12 with its keys up reads 9, then 1.
bool ReadCmdFreeKey();
// QVKeySet::ForgetGroup has to run when a group goes, because key sets hold plain pointers that
// Match follows. It shifts later bindings down, so an index from an earlier Match no longer holds.
bool ReadCmdKeyGroupRelease();
bool ReadCmdGetMouseX();
bool ReadCmdGetMouseY();
bool ReadCmdSetMouseX();
bool ReadCmdSetMouseY();

// Date and time (ids 587-593).
bool ReadCmdYear();
bool ReadCmdMonth();
bool ReadCmdDay();
bool ReadCmdWeek();
bool ReadCmdHour();
bool ReadCmdMinute();
bool ReadCmdSecond();

// Movies (ids 456-467).
bool ReadCmdMovie();
bool ReadCmdMoviePlay();
bool ReadCmdMoviePause();
bool ReadCmdMovieStop();
bool ReadCmdMovieVolume();
bool ReadCmdMoviePan();
bool ReadCmdMovieSpeed();
bool ReadCmdStopMovie();
bool ReadCmdMovieLength();
bool ReadCmdMovieSetPosition();
bool ReadCmdMovieGetPosition();
// WriteLeftover, the log line for something left unreleased, stays silent once error_seen is set
// and for names that begin with '#'.
bool ReadCmdMovieRelease();
