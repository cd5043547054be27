// spawnProcess, the one fork and exec the encoder runner and the neural voice share: the
// three descriptors reach the child where they belong, it is in a group of its own, and a
// program that cannot start is refused with the reason, its child reaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/process_runner_posix.h"
#include "text/error.h"

namespace vocarta {
namespace {

std::string drain(int fd) {
    std::string all;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    return all;
}

TEST(SpawnProcess, GivesTheChildItsThreeDescriptorsAndAGroupOfItsOwn) {
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const int pid = platform::spawnProcess(
        "/bin/sh",
        {"sh", "-c", "read line; echo \"out $line $(cut -d' ' -f5 /proc/$$/stat)\"; echo err >&2"},
        in[0], out[1], err[1], "start");
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ASSERT_EQ(::write(in[1], "hello\n", 6), 6);
    ::close(in[1]);
    const std::string said = drain(out[0]), complained = drain(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, "out hello " + std::to_string(pid) + "\n");
    EXPECT_EQ(complained, "err\n");
}

TEST(SpawnProcess, RefusesAProgramThatCannotStartSayingWhy) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    try {
        platform::spawnProcess("/nonexistent/program", {"program"}, null, null, null,
                               "Не удалось запустить программу «program»");
        ADD_FAILURE() << "started";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Не удалось запустить программу «program»: ", 0), 0u)
            << e.what();
    }
    ::close(null);
    // Its child was reaped: none is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace vocarta
