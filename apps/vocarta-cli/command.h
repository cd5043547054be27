#pragma once
// A CLI subcommand: its name, a one-line summary and run(). Tests run subcommands
// in-process with string streams. The exit codes are the constants below: usage errors
// throw UsageError and failures throw vocarta::Error, which dispatch() turns into kExitUsage
// and kExitFailure; run() itself returns kExitOk, kExitInterrupted for a stopped run, or
// kExitFailure for a run that finished with failed chunks.
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vocarta::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& messageUtf8) : std::runtime_error(messageUtf8) {}
};

class Command {
  public:
    virtual ~Command() = default;
    virtual std::string name() const = 0;
    virtual std::string summary() const = 0;  // Russian, one line
    virtual std::string usage() const = 0;    // Russian, several lines
    virtual int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

// Runs the subcommand named by args[0]; maps the exceptions run() throws to exit codes and
// prints their message on err.
int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Factories, one per cmd_*.cpp.
std::unique_ptr<Command> makePrepareCommand();
std::unique_ptr<Command> makeConvertCommand();
std::unique_ptr<Command> makeContinueCommand();
std::unique_ptr<Command> makeBatchCommand();
std::unique_ptr<Command> makeVoicesCommand();
std::unique_ptr<Command> makeSayCommand();
std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeRecodeCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeDictCommand();
std::unique_ptr<Command> makeTagCommand();
std::unique_ptr<Command> makeM4bCommand();

// Builds «<книга>.m4b» of a voiced book folder and says what it made (cmd_m4b.cpp).
int buildBookM4b(const std::string& folder, const std::string& ffmpeg, std::ostream& out,
                 std::ostream& err);

}  // namespace vocarta::cli
