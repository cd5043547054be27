#include "speech/wav_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text/error.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::speech {
namespace {
constexpr std::size_t kBatch = 1 << 16;

bool endsWithWav(const std::string& s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return tail == ".wav";
}

// The reason of a libsndfile failure: the errno of the system call behind it when there
// was one (libsndfile's own texts are English), else nothing more than "not done".
std::string reasonOf(int savedErrno) {
    return savedErrno != 0 ? ": " + systemErrorText(savedErrno) : std::string();
}

// A process that has ended but was not reaped yet (an orphan whose new parent does not
// reap, as in some containers) still answers kill(pid, 0).
bool zombie(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "rb");
    if (!f) return false;
    char buf[512];
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    return close && close[1] == ' ' && close[2] == 'Z';
}

}  // namespace

void removeStaleWavParts(const std::string& folder) {
    const std::string marker = ".part";
    const pid_t self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::size_t at = name.rfind(marker);
        if (at == std::string::npos) continue;
        std::string pid = name.substr(at + marker.size());
        if (pid.empty() || pid.size() > 9 ||
            pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (!endsWithWav(name.substr(0, at))) continue;
        pid_t owner = static_cast<pid_t>(std::stol(pid));
        if (owner <= 0 || owner == self) continue;
        // Only a process that is certainly gone: EPERM means it lives under another user.
        if (::kill(owner, 0) == 0) {
            if (!zombie(owner)) continue;
        } else if (errno != ESRCH) {
            continue;
        }
        std::error_code fileEc;
        if (!fs::is_regular_file(it->symlink_status(fileEc)) || fileEc) continue;
        fs::remove(it->path(), fileEc);
    }
}

WavWriter::WavWriter(const std::string& path, int sampleRate)
    : m_path(path), m_temp(path + ".part" + std::to_string(::getpid())) {
    m_buffer.reserve(kBatch + 4096);
    // A chunk cut short by a killed run leaves its temporary file behind: clear those of
    // ended processes before adding ours.
    removeStaleWavParts(fs::path(path).parent_path().string());
    // Opening the file here gives the system's reason for a failure, which libsndfile
    // would only hand out as English text.
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw Error("Не удалось создать файл WAV «" + path + "»: " + systemErrorText(errno));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
    m_file = sf_open_fd(m_fd, SFM_WRITE, &info, SF_FALSE);
    if (!m_file) {
        int saved = errno;
        ::close(m_fd);
        m_fd = -1;
        std::remove(m_temp.c_str());
        throw Error("Не удалось создать файл WAV «" + path + "»" + reasonOf(saved));
    }
}

WavWriter::~WavWriter() {
    if (m_file) {
        sf_close(m_file);
        ::close(m_fd);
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
    errno = 0;
    sf_count_t written = sf_write_short(m_file, m_buffer.data(), n);
    int saved = errno;
    m_buffer.clear();
    if (written != n)
        throw Error("Не удалось записать файл WAV «" + m_path + "»" + reasonOf(saved));
}

void WavWriter::commit() {
    flush();
    SNDFILE* f = m_file;
    m_file = nullptr;
    errno = 0;
    bool ok = sf_close(f) == 0;
    int saved = ok ? 0 : errno;
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    m_fd = -1;
    if (!ok) {
        std::remove(m_temp.c_str());
        throw Error("Не удалось записать файл WAV «" + m_path + "»" + reasonOf(saved));
    }
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        saved = errno;
        std::remove(m_temp.c_str());
        throw Error("Не удалось сохранить файл WAV «" + m_path + "»: " + systemErrorText(saved));
    }
}

}  // namespace vocarta::speech
