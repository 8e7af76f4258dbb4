#include <iostream>

#include "app/CliFrontEnd.h"

#include "platform/MemoryTuning.h"
#include "platform/Signals.h"

int main(int argc, char** argv) {
    Signals::IgnoreFileSizeSignal();
    ReturnLargeBlocksToSystem();
    return RunCli(argc, argv, std::cout, std::cerr);
}
