#include <iostream>

#include "command.h"
#include "speech/speak_worker.h"

int main(int argc, char** argv) {
    // Started again by the program itself to speak chunks in parallel.
    if (argc == 2 && std::string(argv[1]) == vocarta::speech::kSpeakWorkerArgument)
        return vocarta::speech::runSpeakWorker();
    std::vector<std::string> args(argv + 1, argv + argc);
    return vocarta::cli::dispatch(args, std::cout, std::cerr);
}
