/*
 * Passes eSpeak's output to the sink its events carry.
 */
#include "speech/sample_sinks.h"

namespace vocarta::speech {

int synthCallback(short* wav, int n, espeak_EVENT* events) {
    Sink* sink = events ? static_cast<Sink*>(events->user_data) : nullptr;
    if (!sink) return 0;
    // Words go before samples: SpeakSink places a word by what it received earlier.
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD) sink->word(e->text_position);
    if (wav && n > 0 && !sink->samples(wav, n)) return 1;
    return 0;
}

}  // namespace vocarta::speech
