#include "conversion/conversion_job.h"

#include <unistd.h>

#include <filesystem>

#include "conversion/resume_file.h"
#include "conversion/text_preparation.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

std::string endOfBookLine() {
    return text::cp(".\\pau=500\\. конец произведения.");
}

std::string closingCreditLine() {
    return text::cp(
        ".\\pau=500\\. Эту книгу для вас прочитала Вокарта"
        ".\\pau=500\\. Спасибо, что слушали"
        ".\\pau=500\\. До новых встреч.");
}

ConversionJob::ConversionJob(const JobParameters& p, const dictionary::Dictionary* dictionary,
                             ConversionObserver* observer)
    : m_params(p), m_dictionary(dictionary), m_observer(observer) {}

namespace {

// Creates the book folder, reusing one that is already there.
void createBookFolder(const std::string& dest, const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    if (!fs::is_directory(dest, ec))
        throw Error("Рабочий каталог «" + dest + "» не найден: папку книги негде создать");
    if (!fs::create_directory(folder, ec) && !fs::is_directory(folder))
        throw Error("Не удалось создать папку книги «" + folder + "»: " + systemErrorText(ec));
}

}  // namespace

PrepareResult ConversionJob::prepare() {
    const JobParameters& p = m_params;
    ConversionState& s = m_state;

    // Everything that can refuse the job is checked before the window changes its layout
    // and before anything is written.
    if (p.bookPath.empty()) throw Error("Книга не выбрана: укажите текстовый файл книги");
    s.Dest = destFromWorkFolder(p.workFolder);
    s.nazvanie = p.nazvanie.empty() ? titleFromFileName(fs::path(p.bookPath).filename().string())
                                    : p.nazvanie;
    checkTitle(s.nazvanie);
    // The resume file must be able to hold both; find out now rather than after the book.
    checkResumeFields(s.Dest, s.nazvanie);
    s.maximum = chunkBudget(p);
    s.obrabotano = 0;
    s.proizvedenie = p.bookPath;
    std::error_code ec;
    if (!fs::exists(s.proizvedenie, ec)) throw Error("Книга «" + s.proizvedenie + "» не найдена");
    if (fs::is_directory(s.proizvedenie, ec))
        throw Error("«" + s.proizvedenie + "» — это папка, а не файл книги");
    if (::access(s.proizvedenie.c_str(), R_OK) != 0)
        throw Error("Книгу «" + s.proizvedenie + "» не удалось открыть: нет права на чтение");
    text::LineReader book(s.proizvedenie);
    const std::uint64_t bookSize = text::fileSize(s.proizvedenie);
    createBookFolder(s.Dest, s.bookFolder());

    if (m_observer) {
        if (p.minimise) m_observer->minimise();
        m_observer->stopButtonVisible(false);
        m_observer->continueButtonVisible(false);
        m_observer->panelsVisible(false);
        m_observer->bookProgressMaximum(static_cast<std::int64_t>(bookSize));
        m_observer->bookProgress(0);
    }

    try {
        return run(book, bookSize);
    } catch (...) {
        // The run is over: give the window its panels back instead of leaving it stuck.
        if (m_observer) {
            m_observer->panelsVisible(true);
            m_observer->continueButtonVisible(true);
            m_observer->stopButtonVisible(true);
        }
        throw;
    }
}

PrepareResult ConversionJob::run(text::LineReader& book, std::uint64_t bookSize) {
    const JobParameters& p = m_params;
    ConversionState& s = m_state;
    TextPreparation prep(s, p, m_dictionary, m_observer);
    prep.setBook(&book);
    s.nomer = 0;
    s.nextNomer(p, m_observer);  // 0001: w, wav, mp3, Lame, and the chunk number shown
    prep.openChunk();
    s.stroka.clear();
    s.razmer = kChunkFillStart;

    PrepareResult r;
    while (book.next(s.stroka)) {
        prep.analiz();
        if (m_stop.load()) {
            r.stopped = true;
            break;
        }
    }

    if (!r.stopped) {
        prep.writeLine(endOfBookLine());
        prep.writeLine(closingCreditLine());
    }
    book.close();
    if (m_observer && !r.stopped) m_observer->bookProgress(static_cast<std::int64_t>(bookSize));
    prep.closeChunk();

    r.chunks = s.nomer;
    r.counted = s.obrabotano;
    r.bookFolder = s.bookFolder();
    if (r.stopped) return r;  // a half-prepared book is nothing to continue from

    writeResumeFile({1, s.nomer, s.Dest, s.nazvanie}, m_resumePath);
    s.start = 1;
    s.lastNomer = s.nomer;
    if (m_observer) m_observer->stopButtonVisible(true);
    r.voicingFollows = !p.textOnly;
    return r;
}

}  // namespace vocarta::conversion
