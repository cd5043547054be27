#pragma once
// A WAV file being written (libsndfile, 16-bit mono). Samples go to a temporary file in
// the same folder; commit() closes it and puts it in place, so a stopped or failed speech
// never leaves a half file under the wanted name.
#include <cstddef>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace vocarta::speech {

// Removes "NAME.wav.part<pid>" files in `folder` left by processes that no longer exist
// (killed in the middle of a chunk); files of living processes stay.
void removeStaleWavParts(const std::string& folder);

class WavWriter {
  public:
    // Throws vocarta::Error (Russian) when the file cannot be created.
    WavWriter(const std::string& path, int sampleRate);
    ~WavWriter();  // without commit(): the temporary file is removed
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const short* samples, std::size_t count);  // throws on a write error
    void commit();                                        // throws when closing or renaming fails

  private:
    void flush();

    std::string m_path;
    std::vector<short> m_buffer;  // libsndfile writes straight through: batch the samples
    std::string m_temp;
    SNDFILE* m_file = nullptr;
    int m_fd = -1;  // ours, not libsndfile's: closed exactly once whatever fails
};

}  // namespace vocarta::speech
