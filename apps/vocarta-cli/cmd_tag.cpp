/*
 * Rewrites the MP3 tags and the playlist of a book folder that is already voiced, and reports how
 * it went. The option values pass through given(), which trims and checks them, before
 * tagBookFolder does the work on the folder. Its result is then split: what was done goes to
 * standard output, what failed goes to standard error, and the exit code follows from the
 * failures.
 */
#include <ostream>

#include "args.h"
#include "command.h"
#include "progress_display.h"
#include "tagging/book_folder.h"
#include "tagging/playlist.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

// The value of --title or --author: some text, in UTF-8.
std::string given(const Args& args, const std::string& option) {
    // An absent option and a blank one both leave nothing to trim, so has() tells them apart
    // below: absent gives an empty string, while "--title '  '" is a usage error.
    std::string v = args.value(option).value_or("");
    const std::size_t from = v.find_first_not_of(" \t");
    if (from == std::string::npos) {
        if (args.has(option)) throw UsageError(option + ": не указан текст");
        return {};
    }
    // The length is last - from + 1: for "  Ab " from is 2 and the last kept position is 3, so two
    // characters remain.
    v = v.substr(from, v.find_last_not_of(" \t") - from + 1);
    if (!text::isValidUtf8(v)) throw UsageError(option + ": текст не в UTF-8");
    return v;
}

class TagCommand : public Command {
  public:
    std::string name() const override { return "tag"; }
    std::string summary() const override {
        return "заново записывает теги MP3 и список воспроизведения папки книги";
    }
    std::string usage() const override {
        return "vocarta-cli tag ПАПКА_КНИГИ [--title НАЗВАНИЕ] [--author АВТОР]\n"
               "  Записывает в каждый MP3-файл фрагмента (0001.mp3, …) теги ID3v2.4:\n"
               "  название «<книга> — <номер>», альбом (книга), автор, номер дорожки n/N,\n"
               "  жанр Audiobook, год, язык и обложку, если они известны (описание\n"
               "  <книга>.meta.json из импорта или cover.jpg/png в папке книги). Звук\n"
               "  не меняется, другие теги файла остаются; файл только для чтения\n"
               "  не меняется. Затем пишет список воспроизведения «<книга>.m3u8»\n"
               "  со всеми MP3-файлами по порядку. Папку без текстов фрагментов,\n"
               "  описания книги и списка воспроизведения команда не трогает.\n"
               "  --title НАЗВАНИЕ  название книги для тегов и списка воспроизведения\n"
               "  --author АВТОР    её автор\n"
               "  Данные названия и автор запоминаются в описании книги в её папке\n"
               "  («<книга>.meta.json») и действуют и в следующих запусках. У книги-\n"
               "  текста без них автор и название берутся из первых строк, когда там\n"
               "  ясно стоят имя автора и название.\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {"--title", "--author"}, {});
        args.requirePositional(1, "путь к папке книги");
        const std::string title = given(args, "--title");
        std::vector<std::string> authors;
        // Without --author the list stays empty rather than holding one empty name.
        if (args.has("--author")) authors.push_back(given(args, "--author"));
        tagging::FolderTagResult r = tagging::tagBookFolder(args.positional()[0], title, authors);
        out << "Книга: " << r.title << "\n"
            << "Теги записаны в MP3-файлов: " << r.tagged.size() << " из " << r.lastChunk << "\n";
        // The total length is printed only together with a playlist that was written.
        if (r.playlistError.empty())
            out << "Список воспроизведения: " << r.playlist << " (общая длительность "
                << formatDuration(r.totalSeconds) << ")\n";
        // One failed chunk or a failed playlist is enough for a failure code, though the files
        // counted above keep their new tags.
        if (r.failed.empty() && r.playlistError.empty()) return kExitOk;
        for (const auto& [k, why] : r.failed)
            err << "  " << tagging::chunkFileName(k) << ": " << why << "\n";
        if (!r.playlistError.empty()) err << "  " << r.playlistError << "\n";
        return kExitFailure;
    }
};

}  // namespace

std::unique_ptr<Command> makeTagCommand() {
    return std::make_unique<TagCommand>();
}

}  // namespace vocarta::cli
