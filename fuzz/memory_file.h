// A QVFile whose content is given in memory, so fuzz targets feed bytes to the readers without
// touching the disk.
#pragma once
#include <string>

#include "shared/qv_file.h"

class MemoryFile : public QVFile {
  public:
    void Load(std::string content, uint32_t mode) {
        Reset();
        open_ = true;
        mode_ = mode;
        name_ = "fuzz.txt";
        SetContent(std::move(content));
    }
};
