// The parameter readers that the widget commands share.
#include "engine/widgets/widget_params.h"

#include "shared/text_utils.h"

namespace WidgetParams {

bool NewName(std::string& name, const char* tag, uint32_t index) {
    if (!QVFuncSet::GetStringElement(name, tag, index)) return false;
    // The string is already filled when this check fails, so after a false return the caller's
    // name may hold the rejected text.
    if (!IsValidName(name.c_str())) {
        ReportErrorAt("WidgetParams::NewName(1)", "\"%s\" は名前に使用できません\n", name.c_str());
        return false;
    }
    return true;
}

bool Alpha(double& alpha, const char* tag, uint32_t index) {
    if (!QVFuncSet::GetDoubleElement(alpha, tag, index)) return false;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0 and
    // 255 themselves pass.
    if (!(alpha >= 0 && alpha <= 255)) {
        ReportErrorAt("WidgetParams::Alpha(1)",
                      "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n");
        return false;
    }
    return true;
}

bool ShowPlace(VESKRECT& place, int32_t& time, const char* placeTag, const char* timeTag) {
    int32_t index = 0;
    if (!QVFuncSet::GetVESKRECTElement(placeTag, index, place)) return false;
    time = 0;
    // Indexes start at 0, so the sixth parameter is index 5. With another count the time stays 0.
    return Count() != 6 || QVFuncSet::GetTimeElement(time, timeTag, 5);
}

}  // namespace WidgetParams
