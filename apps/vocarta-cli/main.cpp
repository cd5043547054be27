#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vocarta::cli::dispatch(args, std::cout, std::cerr);
}
