#pragma once
// NeuralVoiceProcess: one neural voice model running in a long-lived child process of its
// own. The model (VITS exported to ONNX) runs on onnxruntime from PyPI, which ships no C or
// C++ headers and no Debian package: so the child is a small Python program of ours
// (data/piper/neural_voice.py) over the runtime that scripts/install-deps.sh makes. Phoneme
// ids go in and 16-bit samples come out over a socket pair on its standard input and output.
// It starts with an argument vector (never a shell), in a process group of its own, and
// gets SIGKILL when the thread that started it dies (PR_SET_PDEATHSIG), so it never
// outlives the program. One process per speaking worker; each loads its model once.
#include <cstdint>
#include <string>
#include <vector>

namespace vocarta::speech {

// The runtime's Python: VOCARTA_NEURAL_PYTHON when set (a path, or a name looked up on
// PATH); else the one scripts/install-deps.sh makes for the user,
// ${XDG_DATA_HOME:-~/.local/share}/vocarta/runtime/bin/python3; else
// /opt/vocarta/runtime/bin/python3. Empty when VOCARTA_NEURAL_PYTHON is unset and neither
// exists.
std::string findNeuralPython();

// The Russian message for a missing runtime, naming what was looked for.
std::string missingNeuralRuntimeMessage();

struct NeuralScales {
    double length = 1.0;   // larger is slower
    double noise = 0.667;  // the variation of the sound
    double noiseW = 0.8;   // the variation of the phoneme lengths
    int speaker = -1;      // for a model of several speakers; -1 for one of one
};

class NeuralVoiceProcess {
  public:
    // Starts `program` under `python` for the model and waits until it is loaded. Throws
    // vocarta::Error (Russian) when the runtime is missing or lacks onnxruntime, or the
    // model cannot be loaded (a damaged file, or no voice model).
    NeuralVoiceProcess(const std::string& python, const std::string& program,
                       const std::string& modelPath);
    ~NeuralVoiceProcess();  // asks the process to end, and ends it after a short grace
    NeuralVoiceProcess(const NeuralVoiceProcess&) = delete;
    NeuralVoiceProcess& operator=(const NeuralVoiceProcess&) = delete;

    // The samples of one sentence's ids, as the model gives them. Throws vocarta::Error when
    // the model fails on them or the process is gone.
    std::vector<short> speak(const std::vector<std::int64_t>& ids, const NeuralScales& scales);

    int pid() const { return m_pid; }
    // How long speak() waits for the first bytes of an answer (and for each later part of
    // it) before it takes the process for hung, kills it and throws.
    void setReplyTimeout(int ms) { m_replyTimeoutMs = ms; }

  private:
    [[noreturn]] void failed(const std::string& what);
    [[noreturn]] void gone(const std::string& what);
    std::string errorText() const;  // what the process wrote to its standard error
    int waitForExit(int timeoutMs);

    std::string m_python, m_model;
    int m_pid = -1;
    int m_socket = -1;
    int m_errors = -1;              // the process's standard error, a memory file
    int m_replyTimeoutMs = 120000;  // a long sentence on a slow machine takes seconds
};

}  // namespace vocarta::speech
