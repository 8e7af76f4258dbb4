#include <iostream>

#include "app/CliFrontEnd.h"

#include "platform/MemoryTuning.h"
#include "platform/Signals.h"

int main(int argc, char** argv) {
    // Standard output is written through std::cout alone: its own buffer,
    // without a lock on the C stream for every line (an import gives a line
    // per value).
    std::ios::sync_with_stdio(false);
    Signals::IgnoreFileSizeSignal();
    ReturnLargeBlocksToSystem();
    return RunCli(argc, argv, std::cout, std::cerr);
}
