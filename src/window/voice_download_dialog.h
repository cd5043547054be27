#pragma once
// «Скачать голос…»: asks which neural voice (the Russian ones and the English test voice are
// offered, any name may be typed) and downloads it on a thread of its own, the window staying
// responsive, with a progress bar and the time left. `done` gets a Russian line for the
// status box and whether a voice arrived, on the window's thread.
#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "conversion/voice_id.h"

namespace vocarta::window {

// The names offered, the Russian voices first.
const char* const* offeredNeuralVoices(int* count);

// Returns false when the user cancelled the question (nothing started).
bool startVoiceDownload(QWidget* parent, conversion::VoiceSource& source,
                        const std::string& voicesDir,
                        std::function<void(const QString& message, bool ok)> done);

// "осталось 1:05" from what has come of a file of known size; empty while unknown.
QString timeLeftText(double seconds, std::int64_t got, std::int64_t total);

}  // namespace vocarta::window
