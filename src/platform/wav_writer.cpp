/*
 * Writes mono 16-bit samples to a WAV file through libsndfile, gathering them in a buffer that is
 * flushed in batches. The data goes to a temporary file beside the target, and commit closes it
 * and renames it to the target's name, so a half-written file never bears that name. A writer
 * destroyed without commit deletes its temporary file; nothing may be written after commit.
 */
#include "platform/wav_writer.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "text/error.h"

namespace vocarta::platform {
namespace {
constexpr std::size_t kBatch = 1 << 16;
}

WavWriter::WavWriter(const std::string& path, int sampleRate)
    : m_path(path), m_temp(path + ".part" + std::to_string(::getpid())) {
    m_buffer.reserve(kBatch + 4096);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_file = sf_open(m_temp.c_str(), SFM_WRITE, &info);
    if (!m_file)
        throw Error("Не удалось создать файл WAV «" + path + "»: " + sf_strerror(nullptr));
}

WavWriter::~WavWriter() {
    if (m_file) {
        sf_close(m_file);
        std::remove(m_temp.c_str());
    }
}

void WavWriter::write(const short* samples, std::size_t count) {
    m_buffer.insert(m_buffer.end(), samples, samples + count);
    if (m_buffer.size() >= kBatch) flush();
}

void WavWriter::flush() {
    if (m_buffer.empty()) return;
    sf_count_t n = static_cast<sf_count_t>(m_buffer.size());
    sf_count_t written = sf_write_short(m_file, m_buffer.data(), n);
    // Emptied before the result is checked, so a failed batch is not written again by a later
    // flush.
    m_buffer.clear();
    if (written != n)
        throw Error("Не удалось записать файл WAV «" + m_path + "»: " + sf_strerror(m_file));
}

void WavWriter::writeSilence(std::size_t count) {
    static const std::vector<short> zeros(4096, 0);
    while (count > 0) {
        std::size_t n = std::min(count, zeros.size());
        write(zeros.data(), n);
        count -= n;
    }
}

void WavWriter::commit() {
    flush();
    SNDFILE* f = m_file;
    // Cleared first so that the destructor cannot close the handle again; from here each failure
    // removes the temporary file itself.
    m_file = nullptr;
    if (sf_close(f) != 0) {
        std::remove(m_temp.c_str());
        throw Error("Не удалось записать файл WAV «" + m_path + "»");
    }
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        std::remove(m_temp.c_str());
        throw Error("Не удалось сохранить файл WAV «" + m_path + "»");
    }
}

}  // namespace vocarta::platform
