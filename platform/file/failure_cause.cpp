// The cause of this thread's last failed load.
#include "platform/file/failure_cause.h"

#include <cerrno>
#include <cstring>

#include "platform/file/file_replace.h"

namespace PlatformFile {
namespace {

// Each thread has its own slot, so a failure on one thread is neither seen nor cleared by another.
thread_local std::string t_cause;

}  // namespace

void SetFailureCause(const std::string& cause) {
    // Later causes are dropped until TakeFailureCause or ForgetFailureCause empties the slot; an
    // empty text leaves it open.
    if (t_cause.empty()) t_cause = cause;
}

std::string TakeFailureCause() {
    std::string cause;
    // The swap with an empty string hands the text over and clears the slot in one step.
    cause.swap(t_cause);
    return cause;
}

void ForgetFailureCause() {
    if (!t_cause.empty()) t_cause.clear();
}

bool HasFailureCause() {
    return !t_cause.empty();
}

std::string WriteFailureCause(int error) {
    switch (error) {
        case kOutsideWriteRoot:
            return "タイトルのフォルダの外やリンクの先には書き込めません";
        case EFBIG:
            return "ファイルの大きさの上限を超えました";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空きが足りません";
        case EACCES:
        case EPERM:
        case EROFS:
            return "書き込みが許可されていません";
        case EISDIR:
            return "同じ名前のフォルダがあります";
        case ELOOP:
            return "同じ名前のリンクがあります";
        case ENOENT:
        case ENOTDIR:
            return "書き込み先のフォルダがありません";
        default:
            // EINVAL from CheckTarget, for instance, ends here and gets the system's own wording.
            return std::strerror(error);
    }
}

}  // namespace PlatformFile
