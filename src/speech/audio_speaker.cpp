/*
 * Plays 16-bit mono samples through one blocking PulseAudio stream, which the constructor opens
 * and the destructor closes. A failed call has its error code turned into a Russian reason and
 * thrown as Error, except in the destructor, where it is dropped. To have the end of the sound
 * heard, drain before destruction, which throws away whatever is still queued.
 */
#include "speech/audio_speaker.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "text/error.h"

namespace vocarta::speech {

std::string soundServerErrorText(int paError) {
    // PulseAudio's own texts are English; the usual cases get their Russian reason.
    switch (paError) {
        case PA_ERR_CONNECTIONREFUSED:
            return "нет звукового сервера (PulseAudio/PipeWire не запущен)";
        case PA_ERR_ACCESS:
            return "нет доступа к звуковому серверу";
        case PA_ERR_CONNECTIONTERMINATED:
            return "звуковой сервер прервал соединение";
        case PA_ERR_TIMEOUT:
            return "звуковой сервер не отвечает";
        default:
            return "ошибка звукового сервера " + std::to_string(paError);
    }
}

SpeakerOutput::SpeakerOutput(int sampleRate) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<uint32_t>(sampleRate);
    sampleFormat.channels = 1;
    // A short buffer keeps the speaking position close to what is heard.
    pa_buffer_attr attr{};
    // -1 leaves a value to the server. Just tlength is set, and it limits how far writing runs
    // ahead of hearing: at 16000 Hz, 250 ms is 4000 samples, or 8000 bytes.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(250000, &sampleFormat));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int err = 0;
    m_pa = pa_simple_new(nullptr, "Vocarta", PA_STREAM_PLAYBACK, nullptr, "речь", &sampleFormat,
                         nullptr, &attr, &err);
    if (!m_pa) throw Error("Не удалось вывести звук: " + soundServerErrorText(err));
}

SpeakerOutput::~SpeakerOutput() {
    if (m_pa) {
        int err = 0;
        pa_simple_flush(m_pa, &err);
        pa_simple_free(m_pa);
    }
}

void SpeakerOutput::write(const short* samples, std::size_t count) {
    int err = 0;
    // count is in samples, PulseAudio takes bytes. An empty block is skipped because the call
    // refuses a zero length.
    if (count > 0 && pa_simple_write(m_pa, samples, count * sizeof(short), &err) < 0)
        throw Error("Вывод звука прерван: " + soundServerErrorText(err));
}

void SpeakerOutput::drain() {
    int err = 0;
    if (pa_simple_drain(m_pa, &err) < 0)
        throw Error("Вывод звука прерван: " + soundServerErrorText(err));
}

unsigned long long SpeakerOutput::latencyUs() {
    int err = 0;
    pa_usec_t us = pa_simple_get_latency(m_pa, &err);
    // The error value is the largest unsigned number; unchecked, it would pass for an enormous
    // delay.
    if (us == static_cast<pa_usec_t>(-1))
        throw Error("Вывод звука прерван: " + soundServerErrorText(err));
    return us;
}

}  // namespace vocarta::speech
