#include "conversion/conversion_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "conversion/chapter_collector.h"
#include "conversion/cut_record.h"
#include "conversion/resume_file.h"
#include "conversion/run_lock.h"
#include "conversion/text_preparation.h"
#include "conversion/voiced_record.h"
#include "conversion/voicing.h"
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

constexpr const char* kPreparingPrefix = ".vocarta-prep-";
constexpr const char* kOldCutPrefix = "прежняя нарезка ";
// In a preparation folder until it is swapped in: its MP3s are links to the book folder's,
// not an old cut to keep.
constexpr const char* kUnswappedMark = ".vocarta-unswapped";

int chunkFilesIn(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += isChunkFileName(it->path().filename().string());
    return n;
}

}  // namespace

void removeStalePreparations(const std::string& dest) {
    std::error_code ec;
    for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPreparingPrefix, 0) != 0) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // One that holds finished audio is an old cut caught between two renames: it is
        // the user's, never removed; it is put where the user sees it.
        std::error_code rc;
        bool audio = false;
        const bool unswapped = fs::exists(it->path() / kUnswappedMark, rc);
        for (fs::directory_iterator f(it->path(), rc), e; !rc && f != e && !audio; f.increment(rc))
            audio = f->path().extension() == ".mp3";
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!audio || unswapped)
                fs::remove_all(it->path(), rc);
            else
                fs::rename(it->path(),
                           fs::path(dest) /
                               ("прежняя нарезка " + name.substr(std::strlen(kPreparingPrefix))),
                           rc);
        }
        ::close(fd);
    }
}

namespace {

// The new cut is written into a private sibling of the book folder and swapped in only
// when complete, so an interrupted preparation leaves the old cut whole.
class PreparingFolder {
  public:
    explicit PreparingFolder(const std::string& dest) {
        if (!fs::is_directory(dest))
            throw Error("Рабочий каталог «" + dest + "» не найден: папку книги негде создать");
        removeStalePreparations(dest);
        std::string tmpl = dest + kPreparingPrefix + "XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            throw Error("Не удалось создать папку книги в «" + dest +
                        "»: " + systemErrorText(errno));
        m_path = tmpl;  // the caller locks it as the book folder it will become
        if (std::FILE* mark = std::fopen((m_path + "/" + kUnswappedMark).c_str(), "wb"))
            std::fclose(mark);
    }
    ~PreparingFolder() {
        if (!m_path.empty()) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }
    PreparingFolder(const PreparingFolder&) = delete;
    PreparingFolder& operator=(const PreparingFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string name() const { return fs::path(m_path).filename().string(); }

    // Puts the prepared cut in place of `book`. An old cut there is kept whole in a folder
    // beside the book folder, named for the time it was replaced; its path is returned (empty
    // when there was none). An old cut that `oldCutUnchanged` says the new one holds whole
    // (its texts, and its MP3s carried over) is not kept twice. `swapped` runs the moment the
    // new cut is in place, before the old one is tidied away, so that the resume file changes
    // with the folder and not a while after it.
    std::string swapInto(const std::string& book, bool oldCutUnchanged,
                         const std::function<void()>& swapped) {
        std::error_code ec;
        // mkdtemp made the folder private; the book folder keeps the mode it had, and a new
        // one gets the user's usual mode, like any folder they make.
        struct stat old {};
        mode_t mode = 0;
        if (::stat(book.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0777 & ~mask;
        }
        ::chmod(m_path.c_str(), mode);
        removeFileIfPresent(m_path + "/" + kUnswappedMark);
        if (!fs::exists(fs::symlink_status(book, ec))) {
            if (::rename(m_path.c_str(), book.c_str()) != 0)
                throw Error("Не удалось создать папку книги «" + book +
                            "»: " + systemErrorText(errno));
            m_path.clear();
            swapped();
            return {};
        }
        if (!fs::is_directory(book, ec))
            throw Error("«" + book + "» — не папка: папку книги негде создать");
        // One atomic exchange: at every moment the book folder holds one whole cut.
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, book.c_str(), RENAME_EXCHANGE) != 0) {
            const std::string aside = m_path + "-old";
            if (::rename(book.c_str(), aside.c_str()) != 0)
                throw Error("Не удалось заменить папку книги «" + book +
                            "»: " + systemErrorText(errno));
            if (::rename(m_path.c_str(), book.c_str()) != 0) {
                const int why = errno;
                ::rename(aside.c_str(), book.c_str());
                throw Error("Не удалось заменить папку книги «" + book +
                            "»: " + systemErrorText(why));
            }
            m_path = aside;
        }
        swapped();
        // m_path now holds the old folder.
        if (oldCutUnchanged) removeCutFiles(m_path);
        if (chunkFilesIn(m_path) == 0) {
            // No cut of its own: whatever else the user kept there moves over.
            moveBookFiles(m_path, book);
            fs::remove(m_path, ec);  // only when emptied
            if (!ec) m_path.clear();
            return {};
        }
        // Beside the book folder, not inside it: a player that takes in a folder with its
        // subfolders would list the book twice.
        const std::string aside = oldCutPath(book);
        if (::rename(m_path.c_str(), aside.c_str()) != 0)
            throw Error("Прежняя нарезка книги осталась в «" + m_path +
                        "»: не удалось перенести её в «" + aside + "»: " + systemErrorText(errno));
        m_path.clear();
        // What is not the cut itself (the imported text, its metadata and cover, the user's
        // own files) stays with the book.
        moveBookFiles(aside, book);
        return aside;
    }

  private:
    static bool isCutFile(const fs::path& f) {
        const std::string ext = f.extension().string();
        const std::string name = f.filename().string();
        return isChunkFileName(name) || ext == ".m3u8" || ext == ".m3u" ||
               name.find(".wav.marks") != std::string::npos || name == tagging::kChapterListName ||
               name == kVoicedRecordName;
    }

    // The chunk files, playlists, chapter list and voiced record of an old cut the new one
    // holds whole.
    static void removeCutFiles(const std::string& folder) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (isCutFile(it->path())) files.push_back(it->path());
        for (const auto& f : files) removeFileIfPresent(f.string());
    }

    // Moves the files of `from` that are not a cut's own (chunk files, playlists, speech marks,
    // the chapter list, the voiced record) to `to`, where `to` has none of that name. Old cuts that
    // earlier versions kept inside the book folder go beside it instead.
    static void moveBookFiles(const std::string& from, const std::string& to) {
        std::error_code ec;
        std::vector<fs::path> move;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (!isCutFile(it->path())) move.push_back(it->path());
        const std::string nestedPrefix = "прежняя нарезка ";
        for (const auto& f : move) {
            std::error_code rc;
            const std::string name = f.filename().string();
            fs::path target = fs::path(to) / f.filename();
            if (name.rfind(nestedPrefix, 0) == 0 && fs::is_directory(fs::symlink_status(f, rc)))
                target = fs::path(to).parent_path() /
                         (fs::path(to).filename().string() + " (" + name + ")");
            if (!fs::exists(fs::symlink_status(target, rc))) fs::rename(f, target, rc);
        }
    }

    // «<book> (прежняя нарезка <date time>)» beside the book folder, a name not yet taken.
    static std::string oldCutPath(const std::string& book) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &tm);
        const fs::path folder = fs::path(book);
        const std::string base =
            folder.filename().string() + " (" + kOldCutPrefix + std::string(stamp);
        fs::path name = folder.parent_path() / (base + ")");
        std::error_code ec;
        for (int k = 2; fs::exists(fs::symlink_status(name, ec)); ++k)
            name = folder.parent_path() / (base + ", " + std::to_string(k) + ")");
        return name.string();
    }

    std::string m_path;
};

// Puts into the new cut `to` (of `chunks` chunks) the MP3s of the book folder `from` whose
// chunk has the very same text in the new cut, with their lines of the voiced record; the
// chunk loop keeps those that were voiced with its settings and voices the rest. The MP3s
// are linked, not moved: the old cut stays whole. True when the old cut holds nothing the
// new one lacks: as many chunks, the same texts, every MP3 carried and voiced with `settings`.
bool carryVoicedChunks(const std::string& from, const std::string& to, int chunks,
                       const std::string& settings, std::set<int>& carriedChunks) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return false;
    const VoicedRecord old = readVoicedRecord(from);
    const std::optional<CutRecord> oldCut = readCutRecord(from);
    bool unchanged = oldCut && oldCut->chunks == chunks;
    VoicedRecord carried;
    std::map<int, std::string> newTexts;
    auto newText = [&](int k) -> const std::string& {
        auto it = newTexts.find(k);
        if (it == newTexts.end())
            it = newTexts
                     .emplace(k, k <= chunks ? chunkTextHash(to + "/" + chunkName(k) + ".txt")
                                             : std::string())
                     .first;
        return it->second;
    };
    std::vector<fs::path> files;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    for (const auto& f : files) {
        const int k = chunkNumberOf(f.filename().string());
        if (k == 0) continue;
        const std::string ext = f.extension().string();
        if (ext == ".txt") {
            unchanged = unchanged && !newText(k).empty() && chunkTextHash(f.string()) == newText(k);
            continue;
        }
        if (ext != ".mp3") continue;  // a WAV is only ever a step to its MP3
        auto entry = old.find(k);
        bool carry = entry != old.end() && !newText(k).empty() &&
                     entry->second.text == newText(k) && nonEmptyFile(f.string());
        auto linkInto = [&](const fs::path& file) {
            const std::string target = to + "/" + file.filename().string();
            std::error_code rc;
            return ::link(file.c_str(), target.c_str()) == 0 ||
                   fs::copy_file(file, target, fs::copy_options::overwrite_existing, rc);
        };
        carry = carry && linkInto(f);
        if (carry) {
            carried[k] = entry->second;
            carriedChunks.insert(k);
            // A WAV kept beside it (the user asked for them) stays with it.
            fs::path wav = f;
            wav.replace_extension(".wav");
            std::error_code rc;
            if (fs::is_regular_file(wav, rc)) linkInto(wav);
        }
        unchanged = unchanged && carry && entry->second.settings == settings;
    }
    if (!carried.empty()) writeVoicedRecord(to, carried);
    return unchanged;
}

// The resume file must be writable before a whole book is prepared for it.
void checkResumeWritable(const std::string& resumePath) {
    std::error_code ec;
    auto st = fs::symlink_status(resumePath, ec);
    if (fs::exists(st) && !fs::is_regular_file(fs::status(resumePath, ec)))
        throw Error("Файл продолжения «" + resumePath + "» — не обычный файл: его нельзя заменить");
    std::string probe = resumePath + ".check-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw Error("Файл продолжения «" + resumePath + "» не записать в каталог «" +
                    resumeFolderOf(resumePath) + "»: " + systemErrorText(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

}  // namespace

PrepareResult ConversionJob::prepare() {
    const JobParameters& p = m_params;
    ConversionState& s = m_state;

    // Everything that can refuse the job is checked before the window changes its layout
    // and before anything is written.
    if (p.bookPath.empty()) throw Error("Книга не выбрана: укажите текстовый файл книги");
    s.Dest = destFromWorkFolder(p.workFolder);
    const std::string given = p.bookName.empty()
                                  ? titleFromFileName(fs::path(p.bookPath).filename().string())
                                  : p.bookName;
    checkTitle(given);
    // A folder cut from another book of the same title is not this book's.
    const std::string source =
        fs::absolute(m_sourceBook.empty() ? p.bookPath : m_sourceBook).lexically_normal().string();
    s.bookName = bookTitleFor(s.Dest, given, source);
    const std::string ownTitle = titleFromFileName(fs::path(source).filename().string());
    std::optional<CutRecord> taken;
    if (s.bookName != ownTitle && !ownTitle.empty())
        if (taken = readCutRecord(s.Dest + ownTitle); taken && sameBook(taken->source, source))
            taken.reset();
    // The resume file must be able to hold both; find out now rather than after the book.
    checkResumeFields(s.Dest, s.bookName);
    s.maximum = chunkBudget(p);
    s.preparedChars = 0;
    s.bookPath = p.bookPath;
    std::error_code ec;
    if (!fs::exists(s.bookPath, ec)) throw Error("Книга «" + s.bookPath + "» не найдена");
    if (fs::is_directory(s.bookPath, ec))
        throw Error("«" + s.bookPath + "» — это папка, а не файл книги");
    if (::access(s.bookPath.c_str(), R_OK) != 0)
        throw Error("Книгу «" + s.bookPath + "» не удалось открыть: нет права на чтение");
    text::LineReader book(s.bookPath);
    RunLock lock(resumeFolderOf(m_resumePath));
    const std::string bookFolder = s.bookFolder();
    if (fs::exists(fs::symlink_status(bookFolder, ec)) && !fs::is_directory(bookFolder, ec))
        throw Error("Не удалось создать папку книги «" + bookFolder + "»: на её месте файл");
    if (!fs::is_directory(s.Dest, ec))
        throw Error("Рабочий каталог «" + s.Dest + "» не найден: папку книги негде создать");
    lock.add(bookFolder, RunLock::Kind::Book);
    checkResumeWritable(m_resumePath);
    const std::uint64_t bookSize = text::fileSize(s.bookPath);
    std::optional<ResumePoint> before;
    try {
        before = readResumeFile(m_resumePath);
    } catch (const Error&) {
    }
    PreparingFolder preparing(s.Dest);
    lock.add(preparing.path(), RunLock::Kind::Book);  // the book folder once swapped in

    if (m_observer) {
        if (p.minimise) m_observer->minimise();
        m_observer->stopButtonVisible(false);
        m_observer->continueButtonVisible(false);
        m_observer->panelsVisible(false);
        m_observer->bookProgressMaximum(static_cast<std::int64_t>(bookSize));
        m_observer->bookProgress(0);
    }

    const std::string title = s.bookName;
    try {
        s.bookName = preparing.name();  // the chunk files go to the preparation folder
        PrepareResult r = run(book, bookSize);
        s.bookName = title;
        r.bookFolder = bookFolder;
        if (r.stopped) return r;  // a half-prepared book is nothing to continue from

        // Chunks whose text is what their MP3 was voiced from need not be voiced again.
        std::set<int> carried;
        const bool oldCutUnchanged =
            !p.textOnly && carryVoicedChunks(bookFolder, preparing.path(), s.chunkNumber,
                                             voiceSettingsHash(p), carried);
        // Their chapters are heard where they were.
        if (!carried.empty() && !r.chapters.empty()) {
            const std::vector<tagging::Chapter> old = tagging::readChapterList(bookFolder);
            for (auto& c : r.chapters) {
                if (c.seconds || !carried.count(c.chunk)) continue;
                for (const auto& o : old)
                    if (o.seconds && o.chunk == c.chunk && o.offset == c.offset &&
                        o.chunkLength == c.chunkLength && o.title == c.title) {
                        c.seconds = o.seconds;
                        c.timeSource = o.timeSource;
                        break;
                    }
            }
        }
        // The folder says which cut it holds, and the resume file names that cut.
        s.cutId = newCutId();
        writeCutRecord(preparing.path(), {s.cutId, s.chunkNumber, source, 1});
        // Beside the chunk texts, which stay as they are: where each chapter begins.
        if (!r.chapters.empty()) tagging::writeChapterList(preparing.path(), r.chapters);
        // Written out before the swap; putting it in place right after is only a rename.
        auto resume =
            stageResumeFile({1, s.chunkNumber, s.Dest, s.bookName, s.cutId}, m_resumePath);
        std::string oldCut =
            preparing.swapInto(bookFolder, oldCutUnchanged, [&] { resume->commit(); });
        s.setChunk(s.chunkNumber, p);
        s.start = 1;
        s.lastChunk = s.chunkNumber;
        if (m_observer) {
            if (taken && !taken->source.empty())
                m_observer->warning("Папка «" + s.Dest + ownTitle + "» сделана из другой книги, «" +
                                    taken->source + "»: эта книга — в папке «" + bookFolder + "»");
            if (!oldCut.empty())
                m_observer->warning("Прежние фрагменты книги перенесены в папку «" + oldCut +
                                    "» рядом с папкой книги: с новой нарезкой они не смешаются");
            // The resume file no longer names another book's unfinished voicing: say where
            // it stood, and that its folder still knows it when it does.
            const bool another = before && before->start < before->lastChunk &&
                                 (before->Dest != s.Dest || before->bookName != s.bookName);
            const std::string anotherFolder =
                another ? destFromWorkFolder(before->Dest) + before->bookName : std::string();
            const std::optional<CutRecord> anotherCut =
                another ? readCutRecord(anotherFolder) : std::nullopt;
            if (anotherCut && anotherCut->next > 0 && anotherCut->id == before->cut)
                m_observer->warning("Файл продолжения «" + m_resumePath +
                                    "» теперь называет эту книгу; незаконченная книга «" +
                                    before->bookName + "» помнит своё место сама (с фрагмента " +
                                    chunkName(before->start) + " из " +
                                    chunkName(before->lastChunk) + "): vocarta-cli continue «" +
                                    anotherFolder + "»");
            else if (another)
                m_observer->warning("Внимание: заменён файл продолжения незаконченной книги «" +
                                    before->bookName + "» в «" + before->Dest + "» (с фрагмента " +
                                    chunkName(before->start) + " из " +
                                    chunkName(before->lastChunk) + ")");
            m_observer->stopButtonVisible(true);
        }
        r.voicingFollows = !p.textOnly;
        return r;
    } catch (...) {
        s.bookName = title;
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
    // An imported e-book left its own headings beside its text; plain text has none.
    ChapterCollector chapters(tagging::readHeadingMarks(p.bookPath));
    prep.setChapterCollector(&chapters);
    s.chunkNumber = 0;
    s.nextChunk(p, m_observer);  // 0001: w, wav, mp3, Lame, and the chunk number shown
    prep.openChunk();
    s.line.clear();
    s.chunkFill = kChunkFillStart;

    PrepareResult r;
    while (book.next(s.line)) {
        prep.prepareLine();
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

    r.chunks = s.chunkNumber;
    r.counted = s.preparedChars;
    r.chapters = chapters.chapters();
    return r;
}

}  // namespace vocarta::conversion
