/*
 * Measures how long WAV and MP3 files last and checks an encoded MP3 against the length of its
 * source. WAV length comes from the chunk headers, without reading the samples. MP3 length is
 * found in two ways: by adding up frame headers, which is cheap, or by decoding the whole stream,
 * which also shows that the audio can be decoded. The match check relies on the decoding way. The
 * functions that return seconds give -1.0 on failure, so callers must test the sign before using
 * the value.
 */
#include "conversion/audio_duration.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace vocarta::conversion {

namespace {

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

}  // namespace

// Walks the RIFF chunks until "data" and succeeds only there. The fields of info may already be
// partly filled when it returns false.
bool readWavInfo(const std::string& path, WavInfo& info) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    std::int64_t fileSize = f.tellg();
    f.seekg(0);
    unsigned char head[12];
    if (!f.read(reinterpret_cast<char*>(head), 12)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    int blockAlign = 0;
    while (true) {
        unsigned char ch[8];
        if (!f.read(reinterpret_cast<char*>(ch), 8)) return false;
        std::uint32_t size = le32(ch + 4);
        std::int64_t bodyAt = f.tellg();
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !f.read(reinterpret_cast<char*>(fmt), 16)) return false;
            if (le16(fmt) != 1 && le16(fmt) != 0xFFFE) return false;  // PCM only
            info.channels = le16(fmt + 2);
            info.sampleRate = static_cast<int>(le32(fmt + 4));
            blockAlign = le16(fmt + 12);
            info.bitsPerSample = le16(fmt + 14);
            // A zero block size leaves this false, so the "data" branch refuses the file instead
            // of dividing by zero.
            haveFmt = blockAlign > 0;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFmt) return false;
            // A writer that never finished leaves the size open: count what is there.
            std::int64_t avail = fileSize - bodyAt;
            // With 44100 bytes present and a block size of 2, an open or too large size gives
            // 22050 frames.
            std::int64_t bytes = size == 0xFFFFFFFFu || size > avail ? avail : size;
            info.frames = bytes / blockAlign;
            return true;
        }
        // RIFF chunks are padded to an even length: a size of 5 skips 6 bytes. Seeking past the
        // end makes the next header read fail, which ends the loop.
        f.seekg(bodyAt + size + (size & 1));
    }
}

double wavSeconds(const std::string& path) {
    WavInfo info;
    return readWavInfo(path, info) ? info.seconds() : -1.0;
}

double mp3Seconds(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return -1.0;
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    std::size_t i = 0;
    if (d.size() >= 10 && std::memcmp(d.data(), "ID3", 3) == 0) {
        // The tag size holds 7 bits per byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the scan
        // starts at 267, or 277 with a footer.
        std::size_t tag = (std::size_t(d[6] & 0x7F) << 21) | (std::size_t(d[7] & 0x7F) << 14) |
                          (std::size_t(d[8] & 0x7F) << 7) | std::size_t(d[9] & 0x7F);
        i = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    static const int kBitrateV1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                       112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitrateV2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                       64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate[3] = {44100, 48000, 32000};
    double seconds = 0;
    int frames = 0;
    bool firstSeen = false;  // only the first frame can be the info frame
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF || (d[i + 1] & 0xE0) != 0xE0) {
            ++i;  // resynchronise
            continue;
        }
        int version = (d[i + 1] >> 3) & 3;  // 0 = 2.5, 2 = 2, 3 = 1
        int layer = (d[i + 1] >> 1) & 3;    // 1 = layer III
        int brIndex = d[i + 2] >> 4;
        int srIndex = (d[i + 2] >> 2) & 3;
        int padding = (d[i + 2] >> 1) & 1;
        // These header values are reserved, belong to another layer or give no frame length, so
        // the match was chance and the search moves on by one byte.
        if (version == 1 || layer != 1 || brIndex == 0 || brIndex == 15 || srIndex == 3) {
            ++i;
            continue;
        }
        // The table holds MPEG-1 rates; 44100 becomes 22050 for version 2 and 11025 for 2.5.
        int rate = kRate[srIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        int kbps = version == 3 ? kBitrateV1[brIndex] : kBitrateV2[brIndex];
        int samples = version == 3 ? 1152 : 576;
        // At 128 kbps and 44100 Hz this is 144 * 128000 / 44100 = 417 bytes, plus the padding byte
        // if set.
        std::size_t len = std::size_t(samples / 8) * kbps * 1000 / rate + padding;
        if (len < 4) break;
        // The encoder's own info frame (Xing/Info) at the start carries no audio.
        bool info = false;
        if (!firstSeen) {
            firstSeen = true;
            // The marker's offset varies with version and channel mode, so the frame's first 64
            // bytes are searched, never beyond the buffer.
            std::size_t end = std::min(d.size(), i + std::min<std::size_t>(len, 64));
            for (std::size_t j = i + 4; j + 4 <= end && !info; ++j)
                info = std::memcmp(&d[j], "Xing", 4) == 0 || std::memcmp(&d[j], "Info", 4) == 0;
        }
        if (info) {
            i += len;
            continue;
        }
        seconds += double(samples) / rate;
        ++frames;
        i += len;
    }
    return frames > 0 ? seconds : -1.0;
}

double mp3DecodedSeconds(const std::string& path) {
    // mpg123_init() is a no-op since 1.27 and safe to call again.
    if (mpg123_init() != MPG123_OK) return -1.0;
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return -1.0;
    // Frees the handle on every return below, early failures included.
    struct Close {
        mpg123_handle* h;
        ~Close() {
            mpg123_close(h);
            mpg123_delete(h);
        }
    } close{h};
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Garbage is not to be searched for long for something that looks like a frame.
    mpg123_param(h, MPG123_RESYNC_LIMIT, 2048, 0.0);
    if (mpg123_open(h, path.c_str()) != MPG123_OK) return -1.0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return -1.0;
    const int bytesPerSample = mpg123_encsize(encoding) * channels;
    if (bytesPerSample <= 0) return -1.0;
    std::vector<unsigned char> buf(64 * 1024);
    std::int64_t bytes = 0;
    for (;;) {
        std::size_t got = 0;
        int rc = mpg123_read(h, buf.data(), buf.size(), &got);
        // Counted before the result code is looked at, because a call that ends the stream or
        // fails can still deliver bytes.
        bytes += static_cast<std::int64_t>(got);
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_NEW_FORMAT) continue;  // the same stream, described again
        if (rc != MPG123_OK) return -1.0;
    }
    if (bytes == 0) return -1.0;
    return static_cast<double>(bytes / bytesPerSample) / static_cast<double>(rate);
}

// Fills why only when returning false. A negative wavSeconds skips the length comparison, but the
// MP3 must still decode.
bool mp3MatchesWav(const std::string& mp3, double wavSeconds, std::string& why) {
    const double sec = mp3DecodedSeconds(mp3);
    if (sec < 0) {
        why = "MP3-файл «" + mp3 + "» не декодируется";
        return false;
    }
    if (wavSeconds < 0) return true;  // nothing to compare with
    // The encoder may pad a frame or two; a cut-off file is short by far more.
    const double tolerance = std::max(0.03 * wavSeconds, 0.25);
    // The 0.25 s floor rules below about 8.3 s: a 5 s chunk may differ by 0.25 s, a 60 s one by
    // 1.8 s.
    if (std::fabs(sec - wavSeconds) > tolerance) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.1f с вместо %.1f с", sec, wavSeconds);
        why = "MP3-файл «" + mp3 + "» длится " + buf;
        return false;
    }
    return true;
}

}  // namespace vocarta::conversion
