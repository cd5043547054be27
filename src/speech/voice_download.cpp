#include "speech/voice_download.h"

#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "speech/voice_config.h"
#include "text/error.h"
#include "text/line_writer.h"
#include "text/system_error.h"

namespace vocarta::speech {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVoicesRepository =
    "https://huggingface.co/rhasspy/piper-voices/resolve/main/";

struct Transfer {
    text::LineWriter* out = nullptr;
    std::string file;
    const DownloadProgress* progress = nullptr;
    std::string* body = nullptr;  // a copy of what came, when asked for
    int firstByte = -1;
    std::string writeError;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * n;
    try {
        if (t->firstByte < 0 && bytes > 0) t->firstByte = static_cast<unsigned char>(data[0]);
        t->out->write(std::string_view(data, bytes));
        if (t->body) t->body->append(data, bytes);
    } catch (const Error& e) {  // never through libcurl
        t->writeError = e.what();
        return 0;
    }
    return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t got, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (*t->progress) (*t->progress)(t->file, got, total > 0 ? total : -1);
    return 0;
}

// Downloads `url` into the atomic writer `out` (a temporary file beside its target), written
// out to the disk but not yet renamed; `body` gets a copy when given. Returns the first
// byte that came (-1: none).
int fetch(const std::string& url, text::LineWriter& out, const std::string& shown,
          const DownloadProgress& progress, std::string* body = nullptr) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw Error("Не удалось начать загрузку «" + shown + "»");
    Transfer t{&out, shown, &progress, body, -1, {}};
    char problem[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);  // the repository redirects to its storage
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // nothing for a minute: give up
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, problem);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "vocarta");
    const CURLcode r = curl_easy_perform(c);
    if (!t.writeError.empty()) throw Error(t.writeError);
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
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
    out.stage();
    return t.firstByte;
    if (announced >= 0 && got != announced)
        throw Error("Загрузка «" + shown + "» оборвалась: пришло " + std::to_string(got) + " из " +
                    std::to_string(announced) + " байт");
}

}  // namespace

std::string neuralVoicesBaseUrl() {
    const char* env = std::getenv("VOCARTA_VOICES_URL");
    std::string base = env && *env ? env : kVoicesRepository;
    if (base.back() != '/') base += '/';
    return base;
}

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
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady) throw Error("Не удалось запустить загрузку (libcurl)");
    const std::string modelName = name + ".onnx", configName = name + ".onnx.json";
    const std::string modelUrl = neuralVoiceUrl(baseUrl, name, modelName);
    const std::string configUrl = neuralVoiceUrl(baseUrl, name, configName);
    std::error_code ec;
    fs::create_directories(voicesDir, ec);
    if (!fs::is_directory(voicesDir, ec))
        throw Error("Не удалось создать папку голосов «" + voicesDir + "»: " + systemErrorText(ec));
    const fs::path model = fs::path(voicesDir) / modelName,
                   config = fs::path(voicesDir) / configName;

    // Each file goes to a temporary name beside it, and they are renamed into place only
    // once all are complete: the settings file last, as a voice is found by both files.
    text::LineWriter configPart(config.string(), text::LineWriter::Mode::Atomic);
    std::string configText;
    fetch(configUrl, configPart, configName, progress, &configText);
    speech::parseVoiceConfig(configText, configName);  // throws when it is not one
    text::LineWriter modelPart(model.string(), text::LineWriter::Mode::Atomic);
    // An ONNX model is a protocol buffer whose first field is the format's version.
    if (fetch(modelUrl, modelPart, modelName, progress) != 0x08 || modelPart.bytesWritten() < 1024)
        throw Error("Скачанный файл «" + modelName + "» — не модель голоса ONNX");
    // The model card says where the recordings come from and under which licence; a voice
    // without one is still a voice.
    const fs::path card = fs::path(voicesDir) / (name + ".MODEL_CARD");
    text::LineWriter cardPart(card.string(), text::LineWriter::Mode::Atomic);
    bool haveCard = true;
    try {
        fetch(neuralVoiceUrl(baseUrl, name, "MODEL_CARD"), cardPart, "MODEL_CARD", {});
    } catch (const Error&) {
        haveCard = false;
        cardPart.abandon();
    }
    modelPart.commit();
    if (haveCard) {
        try {
            cardPart.commit();
        } catch (const Error&) {
            // the card is only information
        }
    }
    configPart.commit();
}

}  // namespace vocarta::speech
