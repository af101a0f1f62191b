// The shared expression grammar, the one the development evaluator reads with. The evaluator
// computes as it reads; here each operand is queued when it is read and each operator after its
// right operand, which is the postfix order the release engine runs.
#include "converter/expression_compiler.h"

#include <string>
#include <utility>
#include <vector>

#include "converter/qk_command.h"
#include "converter/qk_func_set.h"
#include "converter/qk_system.h"
#include "shared/compiled_command.h"
#include "shared/expression.h"

namespace {

// Counts are single bytes in the compiled form.
constexpr size_t kMaxElements = 255;

struct QKCalcElement {
    enum Kind : uint8_t { kVariable, kNumber, kString, kOperator } kind;
    std::string text;
    double number = 0;
    uint8_t code = 0;
};

// The grammar's host: the elements of one parameter, queued in postfix order.
struct Compiler {
    const QKCommand::Parameter* param = nullptr;
    uint32_t count = 0;
    std::vector<QKCalcElement> queue;
    size_t past = 0;  // elements past the most a parameter holds, counted and not queued

    const QVElement* Element(uint32_t pos, const char*) {
        if (pos < count) return &(*param)[pos];
        Error("文法が間違っています\n");
        return nullptr;
    }
    bool Operand(const QVElement& e) {
        if (e.type & kTypeIdentifier) {
            Queue({QKCalcElement::kVariable, e.text, 0, 0});
        } else if (e.type & kTypeNumber) {
            Number(e.number);
        } else if (e.type & kTypeText) {
            Queue({QKCalcElement::kString, e.text, 0, 0});
        } else {
            QKSystem::ReportInternalError("Monomial(2) 不明な要素\n");
            return false;
        }
        return true;
    }
    bool SignedOperand(bool minus, const QVElement& e) {
        if (e.type & kTypeIdentifier) {
            // 0 - x: the release engine reads the variable when it runs.
            Number(0);
            Queue({QKCalcElement::kVariable, e.text, 0, 0});
            return Apply(minus ? OperatorCode::kSubtract : OperatorCode::kAdd);
        }
        Number(minus ? -e.number : e.number);
        return true;
    }
    bool Sign(bool minus) {
        Number(minus ? -1 : 1);
        return true;
    }
    bool Apply(OperatorCode c) {
        Queue({QKCalcElement::kOperator, std::string(), 0, static_cast<uint8_t>(c)});
        return true;
    }
    void Trace(const std::string&) {}
    void Error(const char* message) { QKSystem::ReportError("%s", message); }

    void Number(double v) { Queue({QKCalcElement::kNumber, std::string(), v, 0}); }
    // Past the most elements there is no need to keep them: the expression is refused.
    void Queue(QKCalcElement&& e) {
        if (queue.size() < kMaxElements + 1) {
            queue.push_back(std::move(e));
        } else {
            ++past;
        }
    }
};

bool QueueOut(const Compiler& s, bool at_stop, bool with_count, uint32_t* written) {
    const size_t n = s.queue.size() + s.past + (at_stop ? 1 : 0);
    if (n > kMaxElements) {
        QKSystem::ReportError("式が長すぎます (要素数 %d, 最大 %d)\n", static_cast<int>(n),
                              static_cast<int>(kMaxElements));
        return false;
    }
    if (with_count && !QKFuncSet::OutChar(static_cast<uint8_t>(n), "QueueOut(1)")) return false;
    for (const QKCalcElement& e : s.queue) {
        bool ok = false;
        switch (e.kind) {
            case QKCalcElement::kVariable:
                ok = QKFuncSet::OutVariable(e.text, "QueueOut(2)");
                break;
            case QKCalcElement::kNumber:
                ok = QKFuncSet::OutDouble(e.number, "QueueOut(3)");
                break;
            case QKCalcElement::kString:
                ok = QKFuncSet::OutString(e.text, "QueueOut(4)");
                break;
            case QKCalcElement::kOperator:
                ok = QKFuncSet::OutChar(e.code, "QueueOut(5)");
                break;
        }
        if (!ok) return false;
    }
    if (at_stop && !QKFuncSet::OutChar(static_cast<uint8_t>(OperatorCode::kElement), "QueueOut(7)"))
        return false;
    if (written) *written = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

bool Condition(uint32_t* start, uint32_t param, uint32_t* written) {
    const std::vector<QKCommand::Parameter>& params = QKCommand::Params();
    Compiler s;
    if (param < params.size()) s.param = &params[param];
    s.count = s.param ? static_cast<uint32_t>(s.param->size()) : 0;
    if (s.count == 0) {
        QKSystem::ReportInternalError("Condition(1) 要素数取得に失敗\n");
        return false;
    }
    ExpressionGrammar<Compiler> grammar(s, start ? *start : 0, s.count, start != nullptr);
    if (!grammar.Parse()) return false;
    uint32_t pos = grammar.Position();
    // A declaration's piece ends at an at-sign, which the marker after the piece stands for; an
    // index must follow it.
    if (grammar.Stopped() && ++pos >= s.count) {
        s.Error("文法が間違っています\n");
        return false;
    }
    if (!QueueOut(s, grammar.Stopped(), start == nullptr, written)) {
        QKSystem::ReportInternalError("Condition(3) キュー出力に失敗\n");
        return false;
    }
    if (start) *start = pos;
    return true;
}

bool NGLVariable(int32_t id) {
    const std::vector<QKCommand::Parameter>& params = QKCommand::Params();
    const uint32_t n = static_cast<uint32_t>(params.size());
    if (n < 1 || n > kMaxElements) {
        QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
        return false;
    }
    if (!QKFuncSet::OutCmdName(id, "NGLVariable(1)") ||
        !QKFuncSet::OutChar(static_cast<uint8_t>(n), "NGLVariable(1)"))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t placeholder = 0;
        if (!QKFuncSet::GetObjectPos(&placeholder) ||
            !QKFuncSet::OutChar(kAnyCount, "NGLVariable(2)"))
            return false;
        uint32_t pos = 0, total = 0;
        while (pos < params[i].size()) {
            uint32_t written = 0;
            if (!Condition(&pos, i, &written)) return false;
            total += written;
        }
        if (total > kMaxElements) {
            QKSystem::ReportError("式が長すぎます (要素数 %d, 最大 %d)\n", static_cast<int>(total),
                                  static_cast<int>(kMaxElements));
            return false;
        }
        if (!QKFuncSet::PatchChar(placeholder, static_cast<uint8_t>(total), "NGLVariable(4)"))
            return false;
    }
    QKSystem::State().record_index += n + 2;
    return true;
}
