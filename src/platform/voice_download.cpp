/*
 * Downloads one neural voice with libcurl: its JSON configuration, its ONNX model and, when it can
 * be had, its model card. downloadNeuralVoice builds the URLs from the voice's name, fetches each
 * file into a temporary one in the voices folder, and renames them only after the configuration
 * and the model have passed their checks. The configuration is fetched first, so a wrong name
 * fails before the model is asked for, and renamed last, so it appears only once its model is in
 * place. Failures are thrown as Error, and the TempFile destructors remove the partial files.
 */
#include "platform/voice_download.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "speech/voice_config.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVoicesRepository =
    "https://huggingface.co/rhasspy/piper-voices/resolve/main/";

// What the two libcurl callbacks share during one fetch. It borrows the open file and the progress
// function, so it must not outlive that call.
struct Transfer {
    std::FILE* out = nullptr;
    std::string file;
    const DownloadProgress* progress = nullptr;
    // Lets fetch report the disk's own error instead of libcurl's general one.
    bool writeFailed = false;
};

// Returning a count other than the bytes received makes libcurl abort, so 0 ends the transfer at
// the first short write.
std::size_t writeBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * n;
    if (std::fwrite(data, 1, bytes, t->out) != bytes) {
        t->writeFailed = true;
        return 0;
    }
    return bytes;
}

// libcurl gives a total of 0 while the size is unknown, and the progress function gets -1 for it.
// A non-zero return here would abort the transfer.
int onProgress(void* user, curl_off_t total, curl_off_t got, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (*t->progress) (*t->progress)(t->file, got, total > 0 ? total : -1);
    return 0;
}

// A temporary file beside the final one; removed unless kept.
class TempFile {
  public:
    // Process 42 fetching a.onnx writes .a.onnx.part42: the process id keeps two running programs
    // apart, and the shared folder lets the final rename stay on one filesystem.
    explicit TempFile(const fs::path& final)
        : m_path(final.parent_path() /
                 ("." + final.filename().string() + ".part" + std::to_string(::getpid()))) {}
    ~TempFile() {
        if (!m_kept) {
            // The error_code form does not throw on a failed removal, which matters because this
            // may run while an Error is unwinding.
            std::error_code ec;
            fs::remove(m_path, ec);
        }
    }
    const fs::path& path() const { return m_path; }
    void kept() { m_kept = true; }

  private:
    fs::path m_path;
    bool m_kept = false;
};

// Blocks until the transfer ends. On failure it throws and leaves the partial file to the caller's
// TempFile.
void fetch(const std::string& url, const fs::path& to, const std::string& shown,
           const DownloadProgress& progress) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(to.c_str(), "wb"), std::fclose);
    if (!out)
        throw Error("Не удалось создать файл «" + to.string() + "»: " + systemErrorText(errno));
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw Error("Не удалось начать загрузку «" + shown + "»");
    Transfer t{out.get(), shown, &progress, false};
    char problem[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);  // the repository redirects to its storage
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Without this an HTTP error page would be saved as if it were the voice file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // nothing for a minute: give up
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // libcurl calls the progress function only when NOPROGRESS is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, problem);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "vocarta");
    const CURLcode r = curl_easy_perform(c);
    // Tested before r, because a short write makes r an error as well.
    if (t.writeFailed)
        throw Error("Не удалось записать «" + to.string() + "»: " + systemErrorText(errno));
    if (r != CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status == 404) throw Error("Файл «" + shown + "» не найден по адресу " + url);
        const std::string why = problem[0] ? problem : curl_easy_strerror(r);
        if (r == CURLE_PARTIAL_FILE)
            throw Error("Загрузка «" + shown + "» оборвалась: файл пришёл не целиком (" + why +
                        ")");
        throw Error("Не удалось скачать «" + shown + "» (" + url + "): " + why);
    }
    // A transfer ended early without saying so still has to match the size announced.
    curl_off_t announced = -1, got = 0;
    // Stays -1 when the server announced no length, and the comparison is then skipped. With 1000
    // announced and 900 received the file is refused.
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
    // fflush hands stdio's buffer to the kernel and fsync sends it to the disk, in that order, so
    // the later rename names complete data.
    if (std::fflush(out.get()) != 0 || ::fsync(fileno(out.get())) != 0)
        throw Error("Не удалось записать «" + to.string() + "»: " + systemErrorText(errno));
    if (announced >= 0 && got != announced)
        throw Error("Загрузка «" + shown + "» оборвалась: пришло " + std::to_string(got) + " из " +
                    std::to_string(announced) + " байт");
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string neuralVoicesBaseUrl() {
    const char* env = std::getenv("VOCARTA_VOICES_URL");
    std::string base = env && *env ? env : kVoicesRepository;
    // base is never empty here, since an empty variable falls back to the constant, so back() is
    // valid.
    if (base.back() != '/') base += '/';
    return base;
}

// en_US-ljspeech-medium gives baseUrl + en/en_US/ljspeech/medium/ + file.
std::string neuralVoiceUrl(const std::string& baseUrl, const std::string& name,
                           const std::string& file) {
    // LOCALE-SPEAKER-QUALITY, the locale LANG_REGION: en_US-ljspeech-medium.
    const std::size_t first = name.find('-'), last = name.rfind('-');
    const std::size_t underscore = name.find('_');
    auto plain = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of(
                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                 "0123456789_") == std::string::npos;
    };
    // A single hyphen makes first equal last. With three, the extra one stays in the middle part,
    // where plain refuses it.
    if (first == std::string::npos || first == last || underscore == std::string::npos ||
        underscore > first || !plain(name.substr(0, first)) ||
        !plain(name.substr(first + 1, last - first - 1)) || !plain(name.substr(last + 1)))
        throw Error("Неверное имя нейронного голоса «" + name +
                    "»: нужно ЯЗЫК_СТРАНА-ДИКТОР-КАЧЕСТВО, например en_US-ljspeech-medium");
    const std::string locale = name.substr(0, first);
    return baseUrl + locale.substr(0, underscore) + "/" + locale + "/" +
           name.substr(first + 1, last - first - 1) + "/" + name.substr(last + 1) + "/" + file;
}

void downloadNeuralVoice(const std::string& name, const std::string& voicesDir,
                         const std::string& baseUrl, const DownloadProgress& progress) {
    // Run once per process; a failure is remembered as well.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady) throw Error("Не удалось запустить загрузку (libcurl)");
    const std::string modelName = name + ".onnx", configName = name + ".onnx.json";
    // This also validates the name before any path in voicesDir is made from it.
    const std::string modelUrl = neuralVoiceUrl(baseUrl, name, modelName);
    const std::string configUrl = neuralVoiceUrl(baseUrl, name, configName);
    std::error_code ec;
    fs::create_directories(voicesDir, ec);
    if (!fs::is_directory(voicesDir, ec))
        throw Error("Не удалось создать папку голосов «" + voicesDir + "»: " + systemErrorText(ec));
    const fs::path model = fs::path(voicesDir) / modelName,
                   config = fs::path(voicesDir) / configName;

    TempFile configPart(config), modelPart(model);
    fetch(configUrl, configPart.path(), configName, progress);
    speech::parseVoiceConfig(readAll(configPart.path()), configName);  // throws when it is not one
    fetch(modelUrl, modelPart.path(), modelName, progress);
    // An ONNX model is a protocol buffer whose first field is the format's version.
    {
        std::ifstream in(modelPart.path(), std::ios::binary);
        char first = 0;
        // Byte 8 is the protobuf tag of field 1 with wire type 0: (1 << 3) | 0.
        if (!in.get(first) || first != '\x08' || fs::file_size(modelPart.path(), ec) < 1024)
            throw Error("Скачанный файл «" + modelName + "» — не модель голоса ONNX");
    }
    // The model card says where the recordings come from and under which licence; a voice
    // without one is still a voice.
    const fs::path card = fs::path(voicesDir) / (name + ".MODEL_CARD");
    TempFile cardPart(card);
    bool haveCard = true;
    try {
        fetch(neuralVoiceUrl(baseUrl, name, "MODEL_CARD"), cardPart.path(), "MODEL_CARD", {});
    } catch (const Error&) {
        haveCard = false;
    }
    fs::rename(modelPart.path(), model, ec);
    if (ec) throw Error("Не удалось положить «" + model.string() + "»: " + systemErrorText(ec));
    modelPart.kept();
    if (haveCard) {
        // A card that cannot be renamed is not an error; its temporary file is then removed.
        fs::rename(cardPart.path(), card, ec);
        if (!ec) cardPart.kept();
    }
    fs::rename(configPart.path(), config, ec);
    if (ec) throw Error("Не удалось положить «" + config.string() + "»: " + systemErrorText(ec));
    configPart.kept();
}

}  // namespace vocarta::platform
