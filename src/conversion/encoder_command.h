#pragma once
// The encoder command line of a chunk, in two forms.
//
// `Lame` is the line as the program has always shown it: quoted encoder path, the options
// text exactly as typed, quoted WAV path, one space, quoted MP3 path. It is for display
// and the log only. What runs is the argument vector: encoder path, the options text split
// into words (double quotes group words and are removed), WAV path, MP3 path. No shell is
// involved, so a title or folder with blanks, quotes, "$", ";" or "`" cannot change what runs.
#include <string>
#include <vector>

namespace vocarta::conversion {

inline constexpr const char* kDefaultEncoderName = "lame";

struct EncoderCommand {
    std::string line;               // `Lame`, for display
    std::vector<std::string> argv;  // what is executed
};

// Options text -> words. Blanks and tabs separate words outside double quotes; a quoted
// part joins the word it touches; "" gives an empty word; an unclosed quote runs to the end.
std::vector<std::string> splitEncoderOptions(const std::string& options);

// `Lame` exactly as the program builds it.
std::string lameLine(const std::string& encoder, const std::string& options, const std::string& wav,
                     const std::string& mp3);

EncoderCommand encoderCommand(const std::string& encoder, const std::string& options,
                              const std::string& wav, const std::string& mp3);

// The program `name` as it would run: a path with a "/" when it is an executable file, a bare
// name from PATH; empty when there is none.
std::string findOnPath(const std::string& name);

// The encoder program to run: `configured` when given (a bare name is looked up on PATH),
// else "lame" on PATH. Throws vocarta::Error with a clear message when there is none.
std::string resolveEncoder(const std::string& configured);

// Where the encoder of a run was named.
enum class EncoderSource {
    None,          // nowhere: the lame on PATH
    User,          // by the user: picked in the window's list, --encoder on the command line
    SettingsFile,  // by a settings file that was loaded
};

// A settings file can name any program as the encoder, and that program then runs for every
// chunk. So one named there that is not the lame on PATH (the same file, by whatever name) is
// put before the user before it runs: the window asks once, the command line names it on the
// first line of the run. The faces only show what these functions decide.
struct EncoderCheck {
    std::string program;         // what would run, absolute; empty when it cannot be found
    bool needsConsent = false;   // named by a settings file and not the lame on PATH
    std::string defaultEncoder;  // the lame on PATH; empty when there is none
};
// Never throws: an encoder that cannot be found needs no consent, the run reports it missing.
EncoderCheck checkEncoder(const std::string& configured, EncoderSource source);

// The window's question about `c.program`, and the command line's line naming it.
std::string encoderConsentQuestion(const EncoderCheck& c);
std::string settingsEncoderNotice(const EncoderCheck& c);

// The user said no: the run goes on with the lame on PATH (`program`, with a `message` saying
// so), or, without one, vocarta::Error says the run does not begin.
struct DeclinedEncoder {
    std::string program;
    std::string message;
};
DeclinedEncoder declineEncoder(const EncoderCheck& c);

}  // namespace vocarta::conversion
