// Date and time commands: one field of the current local date and time into a number variable,
// read afresh for every command.
#include <time.h>

#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "platform/win/win.h"

namespace {

enum TimeField { kYear, kMonth, kDay, kWeek, kHour, kMinute, kSecond };

// <field> variable : the field of the local time now.
bool ReadCmdQVTime(TimeField field) {
    if (!ParamCountIs(1, "ReadCmdQVTime(1)")) return false;
    std::string name;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdQVTime(2)", v, 0)) return false;
    if (!v->IsNumber()) {
        ReportErrorAt("ReadCmdQVTime(5)", "文字列型変数 \"%s\" に数値を代入しようとしました\n",
                      name.c_str());
        return false;
    }
    time_t now = static_cast<time_t>(win::GetCalendarTime());
    tm local{};
    if (!localtime_r(&now, &local)) {
        ReportInternalError("ReadCmdQVTime(4) 時刻の取得に失敗\n");
        return false;
    }
    int value = 0;
    switch (field) {
        case kYear:
            value = local.tm_year + 1900;
            break;
        case kMonth:
            value = local.tm_mon + 1;
            break;
        case kDay:
            value = local.tm_mday;
            break;
        case kWeek:
            value = local.tm_wday;
            break;
        case kHour:
            value = local.tm_hour;
            break;
        case kMinute:
            value = local.tm_min;
            break;
        case kSecond:
            value = local.tm_sec;
            break;
    }
    *v->Number() = value;
    return true;
}

}  // namespace

// year variable : the year, such as 2024.
bool ReadCmdYear() {
    return ReadCmdQVTime(kYear);
}
// month variable : 1 to 12.
bool ReadCmdMonth() {
    return ReadCmdQVTime(kMonth);
}
// day variable : the day of the month, 1 to 31.
bool ReadCmdDay() {
    return ReadCmdQVTime(kDay);
}
// week variable : the day of the week, 0 Sunday to 6 Saturday.
bool ReadCmdWeek() {
    return ReadCmdQVTime(kWeek);
}
// hour variable : 0 to 23.
bool ReadCmdHour() {
    return ReadCmdQVTime(kHour);
}
// minute variable : 0 to 59.
bool ReadCmdMinute() {
    return ReadCmdQVTime(kMinute);
}
// second variable : 0 to 60.
bool ReadCmdSecond() {
    return ReadCmdQVTime(kSecond);
}
