// Menus so far: no bars.
#include "engine/widgets/menu.h"

#include <string>

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"

void QVMenuMgr::Reset() {}
void QVMenuMgr::SetMenuShown(bool) {}
void QVMenuMgr::DrawMenuBar() {}
void QVMenuMgr::OnSetCursor(uint32_t) {}
void QVMenuMgr::ShowFullScreen() {}
int32_t QVMenuMgr::GetFullShowY() {
    return 0;
}
void QVMenuMgr::Push(uint32_t) {}
void QVMenuMgr::PushShortCut(uint32_t) {}
bool QVMenuMgr::TranslateAccelerator(void*) {
    return false;
}
void QVMenuMgr::ReleaseAll(bool) {}
bool CopySystemMenu() {
    return true;
}

QVMenuBar* GetMenuBar() {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "GetMenuBar(1)", 0)) return nullptr;
    ReportError("メニューバー \"%s\" は未定義です\n", name.c_str());
    return nullptr;
}
