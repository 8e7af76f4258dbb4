#include <iostream>

#include "app/CliFrontEnd.h"

#include "platform/Signals.h"

int main(int argc, char** argv) {
    Signals::IgnoreFileSizeSignal();
    return RunCli(argc, argv, std::cout, std::cerr);
}
