// The bound on every wait of a test that waits for another process or thread.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace programs {

// A bound on every wait, so that a fault fails the test instead of hanging it; the waits
// themselves end as soon as what they wait for is there. The bound is a hang guard only: ten
// times the slowest wait seen on a busy machine (about 6 s). (<chrono> does not build with the
// Shift-JIS execution character set.)
class Patience {
  public:
    Patience() : end_(Now() + 60.0) {}
    bool Left() const { return Now() < end_; }

  private:
    static double Now() {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double end_;
};

// Waits for the child `pid` to end: true with its wait status in `status`; false when it has not
// ended within the patience, and then it is killed, so that a fault cannot hang the suite.
inline bool EndsInTime(pid_t pid, int* status) {
    for (Patience patience; patience.Left(); usleep(10'000))
        if (waitpid(pid, status, WNOHANG) == pid) return true;
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

}  // namespace programs
