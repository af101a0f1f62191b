// Text division by a text (counting occurrences) over long, repetitive texts, where a search that
// starts again after every occurrence found takes time in the product of the two lengths: a
// 1 MB run of one letter counted in a 2 MB one, and a 100-byte pattern in 2 MB of text.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"

namespace {

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Case {
    const char* what;
    const char* setup;  // sets the texts a and b
    double count;       // the expected result
};

}  // namespace

int main() {
    const Case cases[] = {
        {"1 MB in 2 MB of one letter", "calc a = \"a\" * 2000000;\ncalc b = \"a\" * 1000000;\n",
         1000001},
        {"100 bytes in 2 MB of text", "calc a = \"abcd\" * 500000;\ncalc b = \"abcd\" * 25;\n",
         499976},
    };
    int status = 0;
    for (const Case& c : cases) {
        {
            std::ofstream out("main.txt", std::ios::binary);
            out << "value n;\nstring a, b;\n" << c.setup << "calc n = a / b;\nend;\n";
        }
        if (!QVSystem::Init()) {
            std::fprintf(stderr, "main.txt did not load\n");
            return 1;
        }
        for (int i = 0; i < 4; ++i) QVCommand::ReadCommand();  // definitions and texts
        double start = Now();
        uint32_t r = QVCommand::ReadCommand();
        double seconds = Now() - start;
        double n = 0;
        QVVariable* v = nullptr;
        if (r != kCmdDone || GetReportFlags().error_seen || !QVVariable::Search("n", &v) ||
            !v->IsNumber() || (n = v->GetNumber()) != c.count) {
            std::fprintf(stderr, "%s: the count did not come out right (%.0f)\n%s", c.what, n,
                         QVDebugLog::GetText().c_str());
            status = 1;
        } else {
            std::printf("figure text count, %s: %.4f s\n", c.what, seconds);
        }
        SystemShutdown(false);
        QVDebugLog::Close(false);
        std::remove("main.txt");
    }
    return status;
}
