#include "speech/espeak_data_dir.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vocarta::speech {
namespace {

bool linkEntries(const fs::path& from, const fs::path& to, const std::string& except) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        if (e.path().filename() == except) continue;
        fs::create_symlink(e.path(), to / e.path().filename(), ec);
        if (ec) return false;
    }
    return !ec;
}

constexpr const char* kPrefix = "vocarta-espeak-";

// eSpeak keeps data paths in short fixed buffers: stay in a short folder name.
std::string baseFolder() {
    if (const char* t = std::getenv("TMPDIR"); t && *t && std::string(t).size() < 60) return t;
    return "/tmp";
}

// The owner's process id in a folder's name ("vocarta-espeak-PID-XXXXXX"), or -1.
long ownerOf(const std::string& name) {
    const std::string prefix = kPrefix;
    if (name.rfind(prefix, 0) != 0) return -1;
    std::size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size()) return -1;
    std::string pid = name.substr(prefix.size(), dash - prefix.size());
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) return -1;
    return std::stol(pid);
}

// Removes the folders in `base` whose owner `ended` says has ended; links are removed,
// never followed.
template <typename Ended>
void removeFolders(const fs::path& base, Ended ended) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = ownerOf(it->path().filename().string());
        if (pid <= 0 || !ended(pid)) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// Folders of processes that ended without cleaning up (killed, crashed) are removed;
// the owner's process id is part of the name.
void removeStale(const fs::path& base) {
    removeFolders(
        base, [](long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; });
}

// A copy of the variant with its pitch line replaced: a base of 97 and a range of 25 Hz
// span about 65-195 Hz over eSpeak's pitch setting (measured on every variant below).
// The narrower intonation range is what makes the span wide enough.
bool writeWidePitchVariant(const fs::path& systemVariants, const fs::path& variants,
                           const std::string& source) {
    const std::string name = EspeakDataDir::widePitchVariant(source);
    std::string body;
    if (std::ifstream in(systemVariants / source); in) {
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("pitch", 0) == 0 || line.rfind("name", 0) == 0) continue;
            body += line + "\n";
        }
    } else if (source != "lv") {
        return true;  // not installed: the voice is not listed either
    } else {
        body = "language variant\n";
    }
    std::ofstream f(variants / name);
    f << body << "name " << name << "\npitch 97 122\n";
    return static_cast<bool>(f);
}

}  // namespace

const char* const* EspeakDataDir::widePitchSources() {
    static const char* const sources[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7",
                                          "f1", "f2", "f3", "f4", "f5", "lv", nullptr};
    return sources;
}

EspeakDataDir::EspeakDataDir(const std::string& systemData) {
    if (systemData.empty() || !fs::is_directory(systemData + "/voices/!v")) return;
    const std::string base = baseFolder();
    removeStale(base);
    std::string templ = base + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(templ.data())) return;
    m_path = templ;
    std::error_code ec;
    fs::path data = fs::path(m_path) / "espeak-ng-data";
    fs::path voices = data / "voices";
    fs::path variants = voices / "!v";
    bool ok = fs::create_directories(variants, ec) && !ec &&
              linkEntries(systemData, data, "voices") &&
              linkEntries(fs::path(systemData) / "voices", voices, "!v") &&
              linkEntries(fs::path(systemData) / "voices" / "!v", variants, "");
    if (ok) {
        std::ofstream f(variants / kRaisedVariant);
        f << "language variant\nname " << kRaisedVariant << "\npitch 100 144\n";
        ok = static_cast<bool>(f);
        const fs::path systemVariants = fs::path(systemData) / "voices" / "!v";
        for (const char* const* v = widePitchSources(); ok && *v; ++v)
            ok = writeWidePitchVariant(systemVariants, variants, *v);
    }
    if (!ok) {
        fs::remove_all(m_path, ec);
        m_path.clear();
    }
}

void EspeakDataDir::removeFoldersOf(int pid) {
    if (pid <= 0) return;
    removeFolders(baseFolder(), [pid](long owner) { return owner == pid; });
}

EspeakDataDir::~EspeakDataDir() {
    if (m_path.empty()) return;
    // remove_all does not follow the links: only our folder goes.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

}  // namespace vocarta::speech
