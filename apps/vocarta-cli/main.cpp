#include <iostream>

#include "command.h"
#include "platform/speak_worker.h"

int main(int argc, char** argv) {
    // Started again by the program itself to speak chunks in parallel.
    if (argc == 2 && std::string(argv[1]) == vocarta::platform::kSpeakWorkerArgument)
        return vocarta::platform::runSpeakWorker();
    std::vector<std::string> args(argv + 1, argv + argc);
    return vocarta::cli::dispatch(args, std::cout, std::cerr);
}
