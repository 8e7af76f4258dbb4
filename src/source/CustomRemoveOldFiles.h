#pragma once

#include <string>

#include "source/CustomOldFileSweep.h"

// Deletes data files older than the keep days.
class CustomRemoveOldFiles : public CustomOldFileSweep {
public:
    using CustomOldFileSweep::CustomOldFileSweep;
    // `myPath`: source folder followed by the file mask.
    void LSM_Run(const std::string& myPath);
};
