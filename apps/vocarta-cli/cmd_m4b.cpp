/*
 * Joins the voiced chunks of a book folder into one M4B file and reports on the result. The
 * command itself only reads the folder and the ffmpeg program from the arguments; buildBookM4b
 * does the rest and can be called without the command. It runs the build with a stop flag that an
 * interrupt can set, then prints warnings, and after that either the interruption notice or the
 * summary. Progress and warnings go to the error stream, the summary to the output stream.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "args.h"
#include "command.h"
#include "conversion/m4b_book.h"
#include "platform/process_runner_posix.h"
#include "progress_display.h"
#include "run_guards.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class M4bCommand : public Command {
  public:
    std::string name() const override { return "m4b"; }
    std::string summary() const override {
        return "собирает озвученную книгу в один файл M4B с главами";
    }
    std::string usage() const override {
        return "vocarta-cli m4b ПАПКА_КНИГИ [--ffmpeg ПРОГРАММА]\n"
               "  Собирает фрагменты книги в один файл «<книга>.m4b» рядом с папкой книги:\n"
               "  звук AAC (48 кбит/с, моно) в MP4, главы по списку глав chapters.json,\n"
               "  название, автор, год, жанр и обложка. Звук берётся из WAV-файлов\n"
               "  фрагментов, если они все сохранены, иначе из MP3. Нужна программа ffmpeg\n"
               "  (пакет ffmpeg). Файл пишется под временным именем и появляется целиком;\n"
               "  после остановки (Ctrl-C) папка остаётся как была, а повторный m4b\n"
               "  собирает файл заново.\n"
               "Параметры:\n"
               "  --ffmpeg ПРОГРАММА  другая программа ffmpeg (по умолчанию из PATH)\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--ffmpeg"}, {});
        args.requirePositional(1, "путь к папке книги");
        return buildBookM4b(args.positional()[0], args.value("--ffmpeg").value_or("ffmpeg"), out,
                            err);
    }
};

}  // namespace

int buildBookM4b(const std::string& folder, const std::string& ffmpeg, std::ostream& out,
                 std::ostream& err) {
    platform::PosixProcessRunner runner;
    // Atomic, because the flag is set from outside the normal flow of this function while the
    // build polls it. It is declared before the guard and so outlives it.
    std::atomic<bool> stop{false};
    conversion::M4bResult r;
    // The steady clock is not moved by changes to the system time, so the duration printed below
    // cannot come out negative.
    const auto t0 = std::chrono::steady_clock::now();
    {
        // The guard lives for the build only: at the closing brace the interrupt handling ends,
        // before anything is reported. The result is declared outside the block for the same
        // reason.
        InterruptGuard guard(stop);
        err << "Сборка M4B…\n";
        r = conversion::buildM4b(folder, runner, stop, {}, ffmpeg);
    }
    // Printed before the stop is looked at, so the warnings of an interrupted build are shown too.
    for (const auto& w : r.warnings) err << "Внимание: " << w << "\n";
    if (r.stopped) {
        err << "Сборка M4B прервана; папка осталась как была.\n";
        return kExitInterrupted;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The overload with an error code does not throw: if the size cannot be read, the summary is
    // still printed, with 0 as the size. Otherwise whole kilobytes are shown, rounded down, so
    // 2047 bytes give 1.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(r.plan.output, ec);
    out << "Файл M4B: " << r.plan.output << "\n"
        << "Звук из " << (r.plan.fromWav ? "WAV" : "MP3")
        << "-файлов фрагментов: " << r.plan.sources.size() << ", длительность "
        << formatDuration(r.plan.seconds) << "\n"
        << "Глав: " << r.plan.chapters.size() << "\n"
        << "Размер: " << (ec ? 0 : bytes / 1024) << " КБ; сборка заняла " << formatDuration(took)
        << "\n";
    return kExitOk;
}

std::unique_ptr<Command> makeM4bCommand() {
    return std::make_unique<M4bCommand>();
}

}  // namespace vocarta::cli
