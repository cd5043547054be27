// The answer read from a neural voice's process has a time limit: a process that hangs
// is killed by its id and speak() throws, so a hung voice never hangs the program; one
// that dies mid-answer is reported with what it said. The processes here are small Python
// programs that speak the protocol's greeting and then misbehave; they need no model.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "speech/neural_voice_process.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

constexpr const char* kGreeting =
    "import os, sys, time\n"
    "os.write(1, b'VNV1')\n"
    "os.read(0, 20)\n";

struct Case {
    const char* what;
    const char* afterRequest;  // Python run once the request's header is read
    const char* message;       // in the error
};

TEST(NeuralVoiceReply, AHungOrDeadProcessEndsTheSentenceWithAnError) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << python;
    const Case cases[] = {
        {"hangs", "time.sleep(3600)\n", "не ответил"},
        {"hangs mid-answer",
         "os.write(1, (1000).to_bytes(4, 'little') + b'ab')\ntime.sleep(3600)\n", "не договорив"},
        {"dies", "sys.stderr.write('model exploded\\n')\nsys.exit(9)\n", "model exploded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir d;
        const std::string program = d.file("voice.py");
        testing::writeFile(program, std::string(kGreeting) + c.afterRequest);
        const std::string model = d.file("model.onnx");
        testing::writeFile(model, "x");
        speech::NeuralVoiceProcess p(python, program, model);
        p.setReplyTimeout(500);
        const int pid = p.pid();
        ASSERT_GT(pid, 0);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            p.speak({1, 2, 3}, speech::NeuralScales{});
        } catch (const Error& e) {
            error = e.what();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_LT(took, std::chrono::seconds(10));
        // Killed and reaped: the id is free.
        EXPECT_NE(::kill(pid, 0), 0);
        EXPECT_THROW(p.speak({1}, speech::NeuralScales{}), Error);
    }
}

}  // namespace
}  // namespace vocarta
