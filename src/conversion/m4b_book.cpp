/*
 * Turns a folder of voiced chunks into one M4B file by running ffmpeg. planM4b first settles the
 * chunk count, the choice of WAV or MP3, the durations and the chapter times. buildM4b takes that
 * plan, writes a concat list and the ffmetadata text into a private folder, then polls ffmpeg
 * until it ends or a stop is asked for. The encoder writes under a temporary name next to the
 * target, which is renamed only after success; scope guards delete the temporary file and folder
 * on a return or a throw.
 */
#include "conversion/m4b_book.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "conversion/audio_duration.h"
#include "conversion/conversion_state.h"
#include "conversion/cut_record.h"
#include "conversion/encoder_command.h"
#include "conversion/voicing.h"
#include "tagging/book_tags.h"
#include "tagging/chapter_list.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/error.h"
#include "text/line_writer.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {
namespace {

// ffmetadata escapes '=', ';', '#', '\' and line ends with a backslash.
std::string metaValue(const std::string& s) {
    std::string out;
    // Going byte by byte is fine for UTF-8: bytes of a multi-byte character never equal one of
    // these ASCII signs. "A=B; C" becomes "A\=B\; C".
    for (char c : s) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
        out += c;
    }
    return out;
}

// A line of ffmpeg's concat list: the path in single quotes, a quote inside as '\''.
std::string concatLine(const std::string& path) {
    std::string out = "file '";
    // A quote cannot be escaped inside single quotes, so it closes them, adds \' and opens them
    // again: it's.mp3 becomes 'it'\''s.mp3'.
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'\n";
}

// A private folder for the run's lists and log, removed with it.
struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        // An empty TMPDIR counts as unset; otherwise the folder would be made in the root.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vocarta-m4b-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
        if (!::mkdtemp(templ.data()))
            throw Error("Не удалось создать временную папку: " + systemErrorText(errno));
        path = templ;
    }
    ~PrivateFolder() {
        // The error code keeps a failed removal from throwing out of a destructor, which may be
        // running because of another error.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void removeLeftovers(const fs::path& dir, const std::string& hiddenPrefix) {
    std::error_code ec;
    // Names are collected first and removed afterwards, so the folder does not change while it is
    // being iterated.
    std::vector<fs::path> gone;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(hiddenPrefix, 0) == 0) gone.push_back(e.path());
    for (const auto& p : gone) fs::remove(p, ec);
}

// The last `bytes` bytes of a file without trailing line ends. A file that cannot be opened gives
// an empty string, which buildM4b takes as having no reason to show.
std::string tail(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() > bytes) s = s.substr(s.size() - bytes);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

M4bPlan planM4b(const std::string& bookFolder) {
    std::error_code ec;
    fs::path dir = fs::path(bookFolder).lexically_normal();
    // "books/Title/" has an empty last component; dropping it makes filename() give "Title", on
    // which the output name depends.
    if (!dir.has_filename()) dir = dir.parent_path();
    if (!fs::is_directory(dir, ec)) throw Error("Папки книги «" + bookFolder + "» нет");
    M4bPlan plan;
    plan.folder = dir.string();
    // The cut says how many chunks the book has; a folder without its record (an older one)
    // ends with its highest chunk that has sound.
    int last = 0;
    if (auto cut = readCutRecord(plan.folder)) last = cut->chunks;
    if (last == 0)
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".mp3" || ext == ".wav")
                last = std::max(last, chunkNumberOf(e.path().filename().string()));
        }
    if (last == 0)
        throw Error("В папке «" + bookFolder + "» нет озвученных фрагментов (0001.mp3, …)");
    bool allWav = true;
    // Every number from 1 to `last` must have sound, so a gap in the middle is refused rather than
    // silently skipped.
    for (int k = 1; k <= last; ++k) {
        const fs::path wav = dir / (chunkName(k) + ".wav"), mp3 = dir / (chunkName(k) + ".mp3");
        if (!nonEmptyFile(wav.string()) && !nonEmptyFile(mp3.string()))
            throw Error("Фрагмент " + chunkName(k) +
                        " не озвучен (нет ни MP3, ни WAV): сначала закончите озвучку (continue)");
        allWav = allWav && nonEmptyFile(wav.string());
    }
    // One format serves the whole book: if chunks 1 and 2 have both files and chunk 3 has only an
    // MP3, all three are taken as MP3. The concat list expects sources with matching streams.
    plan.fromWav = allWav;
    std::vector<double> chunkSeconds;
    for (int k = 1; k <= last; ++k) {
        const fs::path p = dir / (chunkName(k) + (allWav ? ".wav" : ".mp3"));
        const double s = allWav ? wavSeconds(p.string()) : mp3Seconds(p.string());
        // A duration of zero or less would also put every later chapter mark in the wrong place.
        if (s <= 0) throw Error("Файл «" + p.string() + "» не читается как звук");
        plan.sources.push_back(p.string());
        chunkSeconds.push_back(s);
        plan.seconds += s;
    }
    tagging::BookTags tags = tagging::loadBookTags(plan.folder, dir.filename().string());
    plan.title = tags.title;
    // The suffix is appended, not swapped in as an extension, so a folder "Vol. 1" gives "Vol.
    // 1.m4b".
    plan.output = (dir.parent_path() / (dir.filename().string() + ".m4b")).string();
    // before[k] is the time at which chunk k starts; index 0 is unused because chunks count from
    // 1. Chunks of 600, 620 and 580 seconds give before[2] = 600 and before[3] = 1220.
    std::vector<double> before(static_cast<std::size_t>(last) + 1, 0.0);
    for (int k = 1; k < last; ++k) before[k + 1] = before[k] + chunkSeconds[k - 1];
    for (const tagging::Chapter& c : tags.chapters) {
        // Chapters pointing outside the voiced chunks are dropped; the lookups below rely on this
        // range.
        if (c.chunk < 1 || c.chunk > last) continue;
        // A known offset is capped at the chunk's length, and without one it is estimated. An
        // offset of 30 in chunk 2 of the example above starts the chapter at 630 seconds.
        const double within = c.seconds
                                  ? std::min(*c.seconds, chunkSeconds[c.chunk - 1])
                                  : tagging::estimatedChapterSeconds(c, chunkSeconds[c.chunk - 1]);
        plan.chapters.push_back({c.title, before[c.chunk] + within, plan.seconds});
    }
    // Each chapter ends where the next begins, and the last keeps the end of the book. The max
    // keeps an end from falling before its own start when the chapters are out of order.
    for (std::size_t i = 0; i + 1 < plan.chapters.size(); ++i)
        plan.chapters[i].end = std::max(plan.chapters[i].start, plan.chapters[i + 1].start);
    return plan;
}

std::string ffmetadata(const M4bPlan& plan, const std::vector<std::string>& authors,
                       const std::string& year) {
    std::string artist;
    // Empty names are skipped without leaving a separator: "A", "" and "B" give "A, B".
    for (const auto& a : authors)
        if (!a.empty()) artist += (artist.empty() ? "" : ", ") + a;
    std::string s = ";FFMETADATA1\n";
    s += "title=" + metaValue(plan.title) + "\n";
    s += "album=" + metaValue(plan.title) + "\n";
    if (!artist.empty()) {
        s += "artist=" + metaValue(artist) + "\n";
        s += "album_artist=" + metaValue(artist) + "\n";
    }
    if (!year.empty()) s += "date=" + metaValue(year) + "\n";
    s += std::string("genre=") + tagging::kGenre + "\n";
    for (const M4bChapter& c : plan.chapters) {
        // This time base makes START and END milliseconds: 630.5 seconds is written as 630500. A
        // shared boundary rounds the same way on both sides, so no gap appears between chapters.
        s += "[CHAPTER]\nTIMEBASE=1/1000\n";
        s += "START=" + std::to_string(std::llround(c.start * 1000)) + "\n";
        s += "END=" + std::to_string(std::llround(c.end * 1000)) + "\n";
        s += "title=" + metaValue(c.title) + "\n";
    }
    return s;
}

M4bResult buildM4b(const std::string& bookFolder, ProcessRunner& runner,
                   const std::atomic<bool>& stop, const std::function<void()>& pump,
                   const std::string& ffmpeg) {
    M4bResult r;
    // The plan and the search for ffmpeg come first, so a refusal there happens before anything on
    // disk is changed.
    r.plan = planM4b(bookFolder);
    const M4bPlan& plan = r.plan;
    const std::string program = findOnPath(ffmpeg);
    if (program.empty())
        throw Error("Программа «" + ffmpeg +
                    "» не найдена: для файла M4B нужен ffmpeg (пакет ffmpeg)");
    const fs::path out(plan.output);
    const std::string hidden = "." + out.filename().string() + ".part";
    removeLeftovers(out.parent_path(), hidden);  // what a killed build left
    // Staying in the output's folder keeps the temporary file on the same file system, which the
    // final rename needs.
    const fs::path temp = out.parent_path() / (hidden + "-" + std::to_string(::getpid()));

    PrivateFolder work;
    const std::string list = work.path + "/sources.txt", meta = work.path + "/metadata.txt",
                      log = work.path + "/ffmpeg.log";
    {
        std::ofstream l(list, std::ios::binary);
        // ffmpeg resolves relative entries against the list's own folder, which here is the
        // private one, so the paths are made absolute.
        for (const auto& s : plan.sources) l << concatLine(fs::absolute(s).string());
        tagging::BookTags tags =
            tagging::loadBookTags(plan.folder, fs::path(plan.folder).filename().string());
        std::ofstream m(meta, std::ios::binary);
        m << ffmetadata(plan, tags.authors, tags.year);
        // Closing before the test flushes the buffers, so a full disk shows up here, and ffmpeg
        // finds complete files.
        l.close();
        m.close();
        if (!l || !m) throw Error("Не удалось записать списки для ffmpeg в «" + work.path + "»");
        struct RemoveTemp {
            fs::path p;
            bool keep = false;
            ~RemoveTemp() {
                std::error_code ec;
                if (!keep) fs::remove(p, ec);
            }
        } guard{temp};
        // ffmpeg's exit code, or nothing when a stop ended it.
        auto encode = [&](bool withCover) -> std::optional<int> {
            // The order of the inputs fixes the numbers used by the -map options: 0 is the sound,
            // 1 the metadata, 2 the cover. "-safe 0" lets the list hold absolute paths.
            std::vector<std::string> argv = {
                program,  "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f",
                "concat", "-safe",        "0",        "-i",        list,    "-i", meta};
            if (withCover) argv.insert(argv.end(), {"-i", tags.coverPath});
            argv.insert(argv.end(), {"-map", "0:a", "-map_metadata", "1", "-map_chapters", "1"});
            if (withCover)
                argv.insert(argv.end(),
                            {"-map", "2:v", "-c:v", "copy", "-disposition:v:0", "attached_pic"});
            // The format is named outright because the temporary name ends in a process id, from
            // which ffmpeg could not tell it.
            argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "48k", "-ac", "1", "-movflags",
                                     "+faststart", "-f", "mp4", temp.string()});
            const int pid = runner.start(argv, log);
            std::optional<int> code;
            while (!(code = runner.poll(pid))) {
                if (pump) pump();
                // terminate() returns once the process has ended, so ffmpeg no longer writes to
                // the file when the guard removes it.
                if (stop.load()) {
                    runner.terminate(pid);
                    return std::nullopt;
                }
                ::usleep(5000);
            }
            // Exit code 0 with a missing or empty output counts as a failure and is reported as
            // -1.
            return *code == 0 && nonEmptyFile(temp) ? 0 : (*code == 0 ? -1 : *code);
        };
        const bool cover = !tags.coverPath.empty();
        std::optional<int> code = encode(cover);
        // Only a failure with a cover is tried again; a stop leaves `code` empty and skips this.
        // The log is quoted before the second run, which uses the same log path.
        if (code && *code != 0 && cover) {
            // A picture ffmpeg cannot take costs the cover, not the book.
            r.warnings.push_back("Обложку «" + tags.coverPath + "» ffmpeg не принял (" +
                                 tail(log, 300) + "): файл M4B собран без неё");
            code = encode(false);
        }
        if (!code) {
            r.stopped = true;
            return r;
        }
        if (*code != 0) {
            const std::string why = tail(log, 600);
            throw Error("ffmpeg не сделал файл M4B (код " + std::to_string(*code) + ")" +
                        (why.empty() ? std::string() : ": " + why));
        }
        std::error_code ec;
        // The rename replaces an earlier M4B of the same name in one step. If it fails, `keep` is
        // still false and the guard deletes the temporary file.
        fs::rename(temp, out, ec);
        if (ec) throw Error("Файл «" + plan.output + "» не записан: " + systemErrorText(ec));
        guard.keep = true;
    }
    return r;
}

}  // namespace vocarta::conversion
