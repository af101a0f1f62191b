// Block handlers over the block stack. "Here" is the current record index: the place of the next
// command. A jump's offset is the target's record index minus the index after the jump.
#include "converter/block_compiler.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/expression_compiler.h"
#include "converter/qk_command.h"
#include "converter/qk_func_set.h"
#include "converter/qk_system.h"
#include "shared/command_table.h"

namespace QKBlock {
namespace {

// Exit jumps stay on the stack until their loop or function ends, so they can lie above the record
// of a block that closes earlier. FindEnclosing looks past these flags.
constexpr uint32_t kExitFlags = kLoopExit | kFunctionExit;
// What elseif, else and endif may act on. A loop's `if` also carries kIfOpen, so FindChain has to
// rule out kLoopIf separately.
constexpr uint32_t kChainFlags = kIfOpen | kBranchGoto | kElseGoto | kChain;

std::vector<BlockRecord>& Stack() {
    return QKSystem::State().blocks;
}

void CountError() {
    QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
}

bool NotFound(const char* command, const char* opener) {
    QKSystem::ReportError("%s に対応する \"%s\" が見つかりませんでした\n", command, opener);
    return false;
}

// Ties the record to the body and source line being compiled: SetOffset compares the body before
// it patches, and EndOfFile reports at the line. Position and index are left for OutPlaceholder,
// or for Loop, to fill.
BlockRecord NewRecord(uint32_t flags) {
    BlockRecord r;
    r.flags = flags;
    r.body = QKSystem::State().current;
    r.line = QKSystem::State().line;
    return r;
}

// Searches the whole stack, not just the top, so that a loop_exit inside an `if` still finds its
// loop.
bool HasOpen(uint32_t flags) {
    for (const BlockRecord& r : Stack()) {
        if (r.flags & flags) return true;
    }
    return false;
}

// Writes the placeholder [0x08 -1] and fills the record's position and index.
bool OutPlaceholder(BlockRecord* r, uint32_t records, const char* tag) {
    // The position is taken before the write, so it is where the placeholder starts and where
    // SetOffset later patches.
    if (!QKFuncSet::GetObjectPos(&r->position) || !QKFuncSet::OutLong(-1, tag)) return false;
    // `records` covers the whole command, since its earlier parts did not advance the index: two
    // records plus one for each parameter, so 4 for `if` and 3 for the goto. The index stored next
    // is therefore the one after the jump, the base of its offset.
    QKSystem::State().record_index += records;
    r->index = QKSystem::State().record_index;
    return true;
}

// Writes `if` with two parameters, the condition and the jump taken when it is false. The record
// is pushed only once everything is written, so a failed condition leaves no open block behind.
bool OutIfCmd(uint32_t flags) {
    BlockRecord r = NewRecord(flags);
    if (!QKFuncSet::OutCmdName(CMD_if, "OutIfCmd(1)") || !QKFuncSet::OutChar(2, "OutIfCmd(2)") ||
        !Condition(nullptr, 0, nullptr) || !QKFuncSet::OutChar(1, "OutIfCmd(3)") ||
        !OutPlaceholder(&r, 4, "OutIfCmd(5)"))
        return false;
    Stack().push_back(r);
    return true;
}

bool OutSysGotoCmd(BlockRecord* r, const char* tag) {
    return QKFuncSet::OutCmdName(kCmdCompiledJump, tag) && QKFuncSet::OutChar(1, tag) &&
           QKFuncSet::OutChar(1, tag) && OutPlaceholder(r, 3, tag);
}

// Points the record's jump here.
bool SetOffset(const BlockRecord& r, const char* tag) {
    // The position and index only have meaning inside the body they were taken in; patching from
    // another body would overwrite unrelated data.
    if (r.body != QKSystem::State().current) {
        QKSystem::ReportInternalError("SetOffset(1) 現在のオブジェクト取得に失敗\n");
        return false;
    }
    // For example, an `if` written at record 0 stores index 4; with the target at record 12 the
    // offset is 8.
    const int64_t offset = int64_t(QKSystem::State().record_index) - int64_t(r.index);
    return QKFuncSet::PatchLong(r.position, static_cast<int32_t>(offset), tag);
}

// Pops down to the first record that is not an exit; the exits above it go to `exits` or back
// onto the stack in their old order.
std::optional<BlockRecord> FindEnclosing(std::vector<BlockRecord>* exits) {
    std::vector<BlockRecord> above;
    std::optional<BlockRecord> found;
    while (!Stack().empty()) {
        BlockRecord r = Stack().back();
        Stack().pop_back();
        if (!(r.flags & kExitFlags)) {
            found = r;
            break;
        }
        above.push_back(r);
    }
    // Without a found record the exits go back even when the caller asked for them, so a failed
    // search leaves the stack as it was. `above` was filled from the top down, hence the reversed
    // iterators.
    if (exits != nullptr && found) {
        exits->assign(above.rbegin(), above.rend());
    } else {
        Stack().insert(Stack().end(), above.rbegin(), above.rend());
    }
    return found;
}

// An if-chain record for elseif, else and endif; anything else goes back and is an error.
std::optional<BlockRecord> FindChain(const char* command) {
    std::optional<BlockRecord> r = FindEnclosing(nullptr);
    if (r && (!(r->flags & kChainFlags) || (r->flags & kLoopIf))) {
        Stack().push_back(*r);
        r.reset();
    }
    if (!r) NotFound(command, "if");
    return r;
}

// Closes the previous branch with a goto to the chain's end, then tests a new condition. The stack
// then holds the kChain marker, one goto per finished branch, and on top the newest `if`, which is
// flagged kBranchGoto because the marker already stands for the chain's bottom.
bool ElseIf() {
    std::optional<BlockRecord> found = FindChain("elseif");
    if (!found) return false;
    if (found->flags & kElseGoto) {  // after else no condition is ever tested
        Stack().push_back(*found);
        return NotFound("elseif", "if");
    }
    // Only the first elseif or else meets kIfOpen, so a chain gets one marker. It goes below the
    // jumps and tells EndIf where to stop.
    if (found->flags & kIfOpen) {
        BlockRecord marker = *found;
        marker.flags = kChain;
        Stack().push_back(marker);
    }
    BlockRecord jump = NewRecord(kBranchGoto);
    // The goto must be written before the patch, so that the false jump lands behind it. With an
    // `if` of index 4 and a branch ending at record 9, the goto moves the index to 12 and the
    // offset is 8.
    if (!OutSysGotoCmd(&jump, "OutSysGotoCmd(1)") || !SetOffset(*found, "SetOffset(3)"))
        return false;
    Stack().push_back(jump);
    return OutIfCmd(kBranchGoto);
}

// Like ElseIf, but with no new `if`: the last false jump lands on the else body, and the kElseGoto
// record left on top makes a second else or a later elseif an error.
bool Else() {
    std::optional<BlockRecord> found = FindChain("else");
    if (!found) return false;
    if (found->flags & kElseGoto) {
        Stack().push_back(*found);
        QKSystem::ReportError("else は 2 回以上使用できません\n");
        return false;
    }
    if (found->flags & kIfOpen) {
        BlockRecord marker = *found;
        marker.flags = kChain;
        Stack().push_back(marker);
    }
    BlockRecord jump = NewRecord(kElseGoto);
    if (!OutSysGotoCmd(&jump, "OutSysGotoCmd(1)") || !SetOffset(*found, "SetOffset(3)"))
        return false;
    Stack().push_back(jump);
    return true;
}

// Points the chain's pending jumps here, one per pass, until it has removed the kChain marker or,
// in a plain if, the `if` itself. Exits found between them stay on the stack for their loop or
// function.
bool EndIf() {
    for (;;) {
        std::optional<BlockRecord> found = FindChain("endif");
        if (!found) return false;
        if (found->flags & kChain) return true;
        if (!SetOffset(*found, "SetOffset(3)")) return false;
        if (found->flags & kIfOpen) return true;
    }
}

bool Loop() {
    BlockRecord start = NewRecord(kLoopStart);
    // The index before the `if`, so that the jump back from loop_end tests the condition again.
    start.index = QKSystem::State().record_index;
    Stack().push_back(start);
    return OutIfCmd(kIfOpen | kLoopIf);
}

bool LoopEnd() {
    std::vector<BlockRecord> exits;
    std::optional<BlockRecord> loop_if = FindEnclosing(&exits);
    // The innermost open block is not a loop, for example an `if` without its endif. The stack is
    // rebuilt in its old order before the error.
    if (loop_if && !(loop_if->flags & kLoopIf)) {
        Stack().push_back(*loop_if);
        Stack().insert(Stack().end(), exits.begin(), exits.end());
        loop_if.reset();
    }
    if (!loop_if) return NotFound("loop_end", "loop");
    if (Stack().empty() || !(Stack().back().flags & kLoopStart)) {
        QKSystem::ReportInternalError("ReadCmdLoopEnd(1) ループ開始が見つかりません\n");
        return false;
    }
    const BlockRecord start = Stack().back();
    Stack().pop_back();
    QKState& s = QKSystem::State();
    if (!QKFuncSet::OutCmdName(kCmdCompiledJump, "ReadCmdLoopEnd(2)") ||
        !QKFuncSet::OutChar(1, "ReadCmdLoopEnd(3)") || !QKFuncSet::OutChar(1, "ReadCmdLoopEnd(4)"))
        return false;
    // Advanced before the offset is computed, as offsets count from after the jump. A loop
    // starting at record 10 whose goto ends at 23 jumps by -13.
    s.record_index += 3;
    if (!QKFuncSet::OutLong(static_cast<int32_t>(int64_t(start.index) - int64_t(s.record_index)),
                            "ReadCmdLoopEnd(5)"))
        return false;
    for (const BlockRecord& e : exits) {
        if (!(e.flags & kLoopExit)) {
            Stack().push_back(e);  // a function_exit: its function_end patches it
        } else if (!SetOffset(e, "ReadCmdLoopEnd(6)")) {
            return false;
        }
    }
    // Like the loop_exit jumps, the false jump is patched after the goto is written, so that it
    // leaves the loop instead of landing on the jump back.
    return SetOffset(*loop_if, "ReadCmdLoopEnd(7)");
}

bool Exit(uint32_t flag, uint32_t opener, const char* command, const char* opener_name) {
    if (!HasOpen(opener)) return NotFound(command, opener_name);
    BlockRecord jump = NewRecord(flag);
    if (!OutSysGotoCmd(&jump, "OutSysGotoCmd(1)")) return false;
    Stack().push_back(jump);
    return true;
}

bool AddNameRecord(std::vector<NameRecord>* list,
                   std::map<std::pair<std::string, std::string>, size_t>* places,
                   const std::string& name) {
    QKState& s = QKSystem::State();
    // The list size is the slot the push below will fill. The key includes the path, so the same
    // name under two paths gives two records; a repeat under one path adds none and keeps the
    // lowest index.
    const auto [at, added] = places->try_emplace({name, *s.current_path}, list->size());
    if (!added) {
        NameRecord& r = (*list)[at->second];
        if (s.record_index < r.index) r.index = s.record_index;
        return true;
    }
    list->push_back({name, *s.current_path, s.record_index});
    return true;
}

// The one-element name of a function or a label.
const std::string* SingleName() {
    const std::vector<QKCommand::Parameter>& p = QKCommand::Params();
    if (p.size() != 1) {
        CountError();
        return nullptr;
    }
    if (p[0].size() != 1) {
        QKSystem::ReportError("\"%s\" 文法が間違っています\n", p[0][1].text.c_str());
        return nullptr;
    }
    return &p[0][0].text;
}

bool Function() {
    const std::string* name = SingleName();
    if (name == nullptr) return false;
    // The name points into the parameters, which are cleared next, so it is copied first.
    const std::string copy = *name;
    QKCommand::Params().clear();
    if (!QKFuncSet::OutCmdName(CMD_function, "ReadCmdFunction(1)") ||
        !QKFuncSet::OutChar(0, "ReadCmdFunction(2)"))
        return false;
    // Advanced before the name is recorded, so the function's index lies just past its head: a
    // head at record 30 gives 32.
    QKSystem::State().record_index += 2;
    AddNameRecord(&QKSystem::State().functions, &QKSystem::State().function_places, copy);
    Stack().push_back(NewRecord(kFunctionHead));
    return true;
}

bool FunctionEnd() {
    std::vector<BlockRecord> exits;
    std::optional<BlockRecord> head = FindEnclosing(&exits);
    if (head && !(head->flags & kFunctionHead)) {
        Stack().push_back(*head);
        Stack().insert(Stack().end(), exits.begin(), exits.end());
        head.reset();
    }
    if (!head) return NotFound("function_end", "function");
    bool ok = true;
    // Patched before function_end is written, so a function_exit lands on that command, whereas a
    // loop_exit lands behind its loop's goto. A stray loop_exit does not stop the pass; the
    // remaining exits are still handled and the result is false.
    for (const BlockRecord& e : exits) {
        if (!(e.flags & kFunctionExit)) {
            ok = NotFound("loop_exit", "loop");  // its loop closed without it
        } else if (!SetOffset(e, "ReadCmdFunctionEnd(1)")) {
            ok = false;
        }
    }
    if (!QKFuncSet::OutCommand(CMD_function_end, "ReadCmdFunctionEnd(2)", 0, 0)) {
        QKSystem::ReportInternalError("ReadCmdFunctionEnd(3) 関数終了コマンドの出力に失敗\n");
        return false;
    }
    return ok;
}

// Accepts the marker only on top of the stack: a block opened inside it must be closed first.
bool MarkerEnd(uint32_t flag, const char* command, const char* opener) {
    if (Stack().empty() || !(Stack().back().flags & flag)) return NotFound(command, opener);
    Stack().pop_back();
    return true;
}

// Unlike MarkerEnd, takes the innermost release_only from any depth and leaves the records above
// it in place, so blocks opened inside may close later.
bool ReleaseOnlyEnd() {
    for (size_t i = Stack().size(); i-- > 0;) {
        if (Stack()[i].flags & kReleaseOnly) {
            Stack().erase(Stack().begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return NotFound("release_only_end", "release_only");
}

}  // namespace

bool Drops(int32_t id) {
    if (Stack().empty()) return false;
    const uint32_t top = Stack().back().flags;
    // A nested void is dropped too, so the first void_end closes the block; debug_only works the
    // same way.
    if (top & kVoid) return id != CMD_void_end;
    if (top & kDebugOnly) return id != CMD_debug_only_end;
    return false;
}

// Commands that can take parameters come first, with function and label counted in SingleName and
// else not checked. The rest must have none, so an unknown id with parameters gets the count
// error.
bool Compile(int32_t id) {
    const size_t n = QKCommand::Params().size();
    const bool one = n == 1;
    const bool none = n == 0;
    switch (id) {
        case CMD_if:
            return one ? OutIfCmd(kIfOpen) : (CountError(), false);
        case CMD_elseif:
            return one ? ElseIf() : (CountError(), false);
        case CMD_else:
            return Else();
        case CMD_loop:
            return one ? Loop() : (CountError(), false);
        case CMD_function:
            return Function();
        case kCmdLabel: {
            const std::string* name = SingleName();
            return name != nullptr &&
                   AddNameRecord(&QKSystem::State().labels, &QKSystem::State().label_places, *name);
        }
        default:
            break;
    }
    if (!none) {
        CountError();
        return false;
    }
    switch (id) {
        case CMD_endif:
            return EndIf();
        case CMD_loop_exit:
            return Exit(kLoopExit, kLoopStart, "loop_exit", "loop");
        case CMD_loop_end:
            return LoopEnd();
        case CMD_function_exit:
            return Exit(kFunctionExit, kFunctionHead, "function_exit", "function");
        case CMD_function_end:
            return FunctionEnd();
        case CMD_void:
            Stack().push_back(NewRecord(kVoid));
            return true;
        case CMD_debug_only:
            Stack().push_back(NewRecord(kDebugOnly));
            return true;
        case CMD_release_only:
            Stack().push_back(NewRecord(kReleaseOnly));
            return true;
        case CMD_void_end:
            return MarkerEnd(kVoid, "void_end", "void");
        case CMD_debug_only_end:
            return MarkerEnd(kDebugOnly, "debug_only_end", "debug_only");
        case CMD_release_only_end:
            return ReleaseOnlyEnd();
        default:
            QKSystem::ReportInternalError("QKCommand::ReadCommand(7) \"%s\" 未登録コマンド\n",
                                          CommandKeyword(id) ? CommandKeyword(id) : "");
            return false;
    }
}

void EndOfFile() {
    QKState& s = QKSystem::State();
    const uint32_t line = s.line;
    // One report per open block: a loop is named by its kLoopStart and not again by its `if`, a
    // chain by its marker and not by its gotos. Open void, debug_only and release_only blocks are
    // discarded without an error.
    for (const BlockRecord& r : Stack()) {
        const char* missing = nullptr;
        if (r.flags & kLoopStart) {
            missing = "loop_end";
        } else if (r.flags & kFunctionHead) {
            missing = "function_end";
        } else if ((r.flags & (kIfOpen | kChain)) && !(r.flags & kLoopIf)) {
            missing = "endif";
        }
        if (missing == nullptr) continue;
        // The error is reported with the opener's line as the current one; the real line is
        // restored after the loop.
        s.line = r.line;
        QKSystem::ReportError("%s が見つかりませんでした\n", missing);
    }
    s.line = line;
    Stack().clear();
}

}  // namespace QKBlock
