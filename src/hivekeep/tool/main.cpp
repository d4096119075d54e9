// hivekeep: reads and changes the settings store from the shell.

#include "Tool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argc > 0 ? argv + 1 : argv, argv + argc);
    int status = hivekeep::tool::run(args, std::cout, std::cerr);
    // Output that could not be written (a full disk, a closed pipe) is no success.
    if (!std::cout.flush() && status == hivekeep::tool::ExitOk) {
        std::cerr << "hivekeep: could not write the output\n";
        status = hivekeep::tool::ExitStore;
    }
    return status;
}
