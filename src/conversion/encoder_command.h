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

// The encoder program to run: `configured` when given (a bare name is looked up on PATH),
// else "lame" on PATH. Throws vocarta::Error with a clear message when there is none.
std::string resolveEncoder(const std::string& configured);

}  // namespace vocarta::conversion
