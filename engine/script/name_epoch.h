// The count of changes to the tables that names are resolved through: the variable tables, the
// command aliases and the pre-main phase. A name resolved at one count resolves the same way
// while the count stays, so the command reader keeps what it resolved for each line.
#pragma once
#include <cstdint>

class QVNameEpoch {
  public:
    static uint64_t Now() { return now_; }
    static void Changed() { ++now_; }

  private:
    static inline uint64_t now_ = 1;
};
