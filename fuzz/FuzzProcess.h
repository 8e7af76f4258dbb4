#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProcessWide;

// One process with every configuration key defined, the session log off and
// the old-file steps off, shared by all inputs of a fuzz run.
ProcessWide& FuzzProcess();

// Reads settings from the first bytes of an input: each call takes one byte
// (0 when the input is used up).
struct FuzzBytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Take() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string Rest() const { return std::string(reinterpret_cast<const char*>(data), size); }
};

// Sets the column layout of data lines from one byte.
void ApplyLineSettings(ProcessWide& pw, std::uint8_t mode);
