#include <ostream>

#include "args.h"
#include "command.h"
#include "progress_display.h"
#include "tagging/book_folder.h"
#include "tagging/playlist.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class TagCommand : public Command {
  public:
    std::string name() const override { return "tag"; }
    std::string summary() const override {
        return "заново записывает теги MP3 и список воспроизведения папки книги";
    }
    std::string usage() const override {
        return "vocarta-cli tag ПАПКА_КНИГИ\n"
               "  Записывает в каждый MP3-файл фрагмента (0001.mp3, …) теги ID3v2.4:\n"
               "  название «<книга> — <номер>», альбом (книга), автор, номер дорожки n/N,\n"
               "  жанр Audiobook, год, язык и обложку, если они известны (описание\n"
               "  <книга>.meta.json из импорта или cover.jpg/png в папке книги). Звук\n"
               "  не меняется, другие теги файла остаются; файл только для чтения\n"
               "  не меняется. Затем пишет список воспроизведения «<книга>.m3u8»\n"
               "  со всеми MP3-файлами по порядку. Папку без текстов фрагментов,\n"
               "  описания книги и списка воспроизведения команда не трогает.\n";
    }
    int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) override {
        Args args(argv, {}, {});
        args.requirePositional(1, "путь к папке книги");
        tagging::FolderTagResult r = tagging::tagBookFolder(args.positional()[0]);
        out << "Книга: " << r.title << "\n"
            << "Теги записаны в MP3-файлов: " << r.tagged.size() << " из " << r.lastNomer << "\n";
        if (r.playlistError.empty())
            out << "Список воспроизведения: " << r.playlist << " (общая длительность "
                << formatDuration(r.totalSeconds) << ")\n";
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
