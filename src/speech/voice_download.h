#pragma once
// Downloading a neural voice: NAME.onnx and NAME.onnx.json from the voices' repository
// (laid out as LANG/LOCALE/SPEAKER/QUALITY/NAME.onnx, NAME = LOCALE-SPEAKER-QUALITY) into a
// voices folder. Each file is fetched to a temporary name in that folder and checked (the
// size the server announced, the settings file parsed as a voice, the model's first byte);
// only when both are complete are they renamed into place, the settings file last, so a
// voice is either there whole or not at all. The voice's MODEL_CARD (where its recordings
// come from, its licence) comes along as NAME.MODEL_CARD when the repository has one.
#include <cstdint>
#include <functional>
#include <string>

namespace vocarta::speech {

// The repository; VOCARTA_VOICES_URL names another (a mirror, or a test's local server).
std::string neuralVoicesBaseUrl();

// The address of `file` ("NAME.onnx") of the voice `name` under `baseUrl`; throws
// vocarta::Error (Russian) for a name not of the form LOCALE-SPEAKER-QUALITY.
std::string neuralVoiceUrl(const std::string& baseUrl, const std::string& name,
                           const std::string& file);

// `total` is -1 while unknown.
using DownloadProgress =
    std::function<void(const std::string& file, std::int64_t got, std::int64_t total)>;

// Downloads the voice `name` into `voicesDir` (created when missing). Throws vocarta::Error
// (Russian) when a file cannot be had, is cut off or is not what it should be; then nothing
// new is left in the folder and a voice already there stays as it was.
void downloadNeuralVoice(const std::string& name, const std::string& voicesDir,
                         const std::string& baseUrl, const DownloadProgress& progress);

}  // namespace vocarta::speech
