/*
 * Computes the two hashes that tell whether a chunk's MP3 is still current, and keeps them per
 * chunk in a small text file in the book folder. Reading is lenient: a bad line is skipped and an
 * unusable file gives an empty record, which means that no MP3 matches and the chunks count as
 * changed. Writing replaces the file as a whole and lets errors through to the caller.
 * voicedFromSame compares freshly computed hashes with the recorded ones.
 */
#include "conversion/voiced_record.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "conversion/conversion_state.h"
#include "conversion/encoder_command.h"
#include "conversion/voice_id.h"
#include "text/error.h"
#include "text/fnv_hash.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

namespace {

constexpr const char* kHeader = "vocarta-voiced 1";
// A larger file is not read at all. A line such as "0001", two hashes and "78" takes 43 bytes with
// CR LF, so the limit leaves room for some 97,000 chunks.
constexpr std::uint64_t kMaxRecordBytes = 4 * 1024 * 1024;

// A hash over strings, each closed by a NUL so that "ab"+"c" is not "a"+"bc".
class FieldHash {
  public:
    void add(const std::string& s) {
        m_h.add(s);
        // The length is given because a view made from the bare literal would stop at the NUL and
        // be empty.
        m_h.add(std::string_view("\0", 1));
    }
    void addBytes(std::string_view bytes) { m_h.add(bytes); }
    std::string hex() const { return m_h.hex(); }

  private:
    text::Fnv1a m_h;
};

std::string recordPath(const std::string& bookFolder) {
    return (fs::path(bookFolder) / kVoicedRecordName).string();
}

bool isHash(const std::string& s) {
    return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string chunkTextHash(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    FieldHash h;
    char buf[65536];
    std::size_t n;
    std::uint64_t size = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // The blocks go in without separators, so the hash does not depend on how fread happened
        // to cut the file.
        h.addBytes(std::string_view(buf, n));
        size += n;
    }
    // A read error ends the loop just as the end of the file does. It must be asked for before
    // fclose, or part of a file would get a hash.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return {};
    // An empty file thus hashes the text "0" and still gets a hash, unlike one that cannot be
    // read.
    h.add(std::to_string(size));
    return h.hex();
}

std::string voiceSettingsHash(const JobParameters& p) {
    std::string encoder = p.encoderPath;
    try {
        encoder = resolveEncoder(p.encoderPath);
    } catch (const Error&) {
        // No encoder to run: nothing is voiced with these settings anyway.
    }
    FieldHash h;
    // One eSpeak voice for every role is the voice number, as before voices had ids, so
    // what was voiced then is still voiced with the same settings.
    const std::vector<std::string> ids = roleVoiceIds(p);
    const std::optional<int> number = engineVoiceNumber(p);
    // With no voice number, -1 is looked up and gives an empty id, so a named voice does not equal
    // it and the ids themselves are hashed. All three entries of `ids` may be read below.
    const bool oneEspeakVoice =
        !rolesDiffer(ids) &&
        (ids[0].empty() || ids[0] == voiceIdOfNumber(knownVoices(), number.value_or(-1)));
    if (oneEspeakVoice)
        h.add("voice " + (number ? std::to_string(*number) : std::string("-")));
    else
        h.add("voices " + ids[0] + " " + ids[1] + " " + ids[2]);
    // The labels, blanks and order of these fields are part of the hash. Changing any of them
    // makes the recorded hashes differ, and the chunks would be voiced again.
    h.add("speed " + std::to_string(p.narrationSpeed) + " " + std::to_string(p.speechSpeed) + " " +
          std::to_string(p.authorSpeed));
    h.add("pitch " + std::to_string(p.narrationPitch) + " " + std::to_string(p.speechPitch) + " " +
          std::to_string(p.authorPitch));
    h.add("pause " + std::to_string(p.paragraphPause));
    h.add(std::string("trim ") + (p.trimTails ? "1" : "0"));
    h.add(std::string("normalise ") + (p.normalise ? "1" : "0"));
    h.add("encoder " + encoder);
    h.add("options " + p.encoderOptions);
    return h.hex();
}

VoicedRecord readVoicedRecord(const std::string& bookFolder) {
    VoicedRecord r;
    const std::string path = recordPath(bookFolder);
    std::error_code ec;
    // If the size cannot be read, file_size returns the largest value, which also exceeds the
    // limit.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxRecordBytes) return r;
    try {
        text::LineReader in(path);
        std::string line;
        if (!in.next(line) || line != kHeader) return r;
        while (in.next(line)) {
            std::istringstream fields(line);
            std::string chunk, textHash, settingsHash, total;
            if (!(fields >> chunk >> textHash >> settingsHash >> total)) continue;
            // chunkNumberOf takes an MP3 file's name, so the suffix is put back first.
            const int k = chunkNumberOf(chunk + ".mp3");
            int t = 0;
            auto [p, err] = std::from_chars(total.data(), total.data() + total.size(), t);
            // The number must use up the whole field, so "78x" is refused. A total below the
            // chunk's own number, such as chunk 5 of 3, is refused too.
            if (k <= 0 || !isHash(textHash) || !isHash(settingsHash) || err != std::errc() ||
                p != total.data() + total.size() || t < k)
                continue;
            // If a chunk is listed twice, the later line wins.
            r[k] = {textHash, settingsHash, t};
        }
    } catch (const Error&) {
        // After a read error the lines already taken are dropped as well, so the caller gets a
        // whole record or none.
        r.clear();
    }
    return r;
}

void writeVoicedRecord(const std::string& bookFolder, const VoicedRecord& record) {
    text::LineWriter out(recordPath(bookFolder), text::LineWriter::Mode::Atomic);
    out.writeLine(kHeader);
    for (const auto& [k, from] : record)
        out.writeLine(chunkName(k) + " " + from.text + " " + from.settings + " " +
                      std::to_string(from.total));
    // An exception from a line above skips this commit, and the earlier record stays in place.
    out.commit();
}

bool voicedFromSame(const VoicedRecord& record, int k, const std::string& textHash,
                    const std::string& settingsHash) {
    auto it = record.find(k);
    // An empty text hash means the text could not be read and must not count as a match. The chunk
    // total is not compared here.
    return it != record.end() && !textHash.empty() && it->second.text == textHash &&
           it->second.settings == settingsHash;
}

}  // namespace vocarta::conversion
