#pragma once
// SpeechPool: the speaking engines of a run, the only way the chunk loop speaks. The program's
// workers are processes of their own (eSpeak NG keeps global state, so one process speaks one
// text at a time: speech/worker_speech_pool.h); EngineSpeechPool speaks through engines of this
// process. The chunk loop hands a whole chunk to an idle worker and polls for what has ended.
//
// Usage:
//   pool.open(jobs, settings);        // vocarta::Error: not even one worker could start
//   if (pool.idle() > 0) pool.submit(k, "0003.txt", "0003.wav");
//   for (const SpeechReply& r : pool.poll()) ...   // chunks spoken or failed
//   if (auto p = pool.progress(k)) ...   // how far chunk k is, where the pool can tell
//   pool.close();                     // ends every worker at once (also on a stop)
//
// A worker that dies, or still speaks a chunk past its deadline (speech_watch.h; it is
// then ended), fails only the chunk it held (with a Russian message) and is replaced for
// the chunks after it. The WAV named in a reply is complete and closed when `ok`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vocarta::conversion {

// What every worker needs to speak as the in-process engine would.
struct SpeakerSettings {
    int engine = 1;                // selectEngine(), from 1
    std::vector<std::string> set;  // further "NAME VALUE" settings, passed on as they are
    // The voice of each role by its id ("espeak:ru+f2", "piper:ru_RU-irina-medium"):
    // narration, character, author. A chunk text switches to role N's voice with the tag
    // \vce=N\ (N from 1). Empty: every role speaks with `engine`.
    std::vector<std::string> voices;
    std::string voicesDir;  // where the neural voices are; empty: the user's default folder
};

struct SpeechReply {
    int chunk = 0;
    bool ok = false;
    std::string message;  // what failed and why, shown as it stands (Russian)
};

// How far the speech of a chunk is: `done` of `total` (both from 0, done <= about total).
struct ChunkProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
};

class SpeechPool {
  public:
    virtual ~SpeechPool() = default;
    // Starts up to `workers` workers. Throws vocarta::Error when none starts.
    virtual void open(int workers, const SpeakerSettings& settings) = 0;
    // Workers free to take a chunk now.
    virtual int idle() const = 0;
    // Hands chunk `chunk` (its text file, cp1251 lines) to an idle worker, to be spoken
    // into `wavPath`. False when no worker is idle.
    virtual bool submit(int chunk, const std::string& textPath, const std::string& wavPath) = 0;
    // Chunks whose speech ended since the last poll, never blocking.
    virtual std::vector<SpeechReply> poll() = 0;
    // Ends all workers; chunks still being spoken get no reply. Closing a closed pool does
    // nothing.
    virtual void close() = 0;
    // How far chunk `chunk`, being spoken now, is; nothing when the pool cannot tell (the
    // worker processes say only when a chunk has ended) or the chunk is not being spoken.
    virtual std::optional<ChunkProgress> progress(int chunk) const {
        (void)chunk;
        return std::nullopt;
    }
};

}  // namespace vocarta::conversion
