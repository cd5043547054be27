/*
 * Feeds small books through TextPreparation and checks three results: the text of each prepared
 * paragraph, the characters counted for it, and the chunk files left on disk. Harness supplies a
 * temporary book folder and repeats the order of calls the preparation needs: set the book, move
 * to the first chunk, open it, prepare line by line, close. One prepareLine call may take further
 * lines from the same reader, so results are per paragraph and not per book line. Expected texts
 * are written in UTF-8, while the book and the chunks on disk are CP1251, with the helpers
 * converting both ways.
 */
#include "conversion/text_preparation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/dialogue_markup.h"
#include "support/test_support.h"
#include "text/line_reader.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// Runs prepareLine over a small book the way the start operation does and keeps, per call,
// the counted characters and the written line.
struct Prepared {
    // One entry per prepareLine call, at the same index as in written. Lines joined into a
    // paragraph share an entry, while an empty line standing between paragraphs has its own, with
    // a count of 0.
    std::vector<std::int64_t> counted;
    std::vector<std::string> written;  // UTF-8
    ConversionState state;
};

// Owns the temporary folder, so chunk files can be read as long as the harness lives. Tests call
// run first and then look at the chunks by their padded number, such as "0001".
class Harness {
  public:
    explicit Harness(JobParameters p = {}) : m_p(std::move(p)) {
        m_state.Dest = m_dir.str() + "/";
        m_state.bookName = "book";
        fs::create_directory(m_state.bookFolder());
    }

    // The default budget of 1e9 is far above what these books reach, so a test that passes none
    // stays in its first chunk. Passing a small budget is how a test forces a chunk change.
    Prepared run(const std::vector<std::string>& utf8Lines, int firstChunk = 1, double budget = 1e9,
                 ConversionObserver* observer = nullptr,
                 const vocarta::dictionary::Dictionary* dictionary = nullptr) {
        writeCp1251Lines(m_dir.file("book.txt"), utf8Lines);
        vocarta::text::LineReader book(m_dir.file("book.txt"));
        Prepared r;
        // Works on a copy of the starting state, so a second run on the same harness begins with
        // fresh counters instead of continuing the first run's.
        r.state = m_state;
        ConversionState& s = r.state;
        s.maximum = budget;
        TextPreparation prep(s, m_p, dictionary, observer);
        // The preparation gets the same reader the loop below uses. Joining reads ahead through
        // it, and the loop then goes on after the last line taken; a separate reader would yield
        // the joined lines twice.
        prep.setBook(&book);
        // nextChunk moves the number on by one, so it is set one lower first: with firstChunk 3
        // the text goes into 0003.
        s.chunkNumber = firstChunk - 1;
        s.nextChunk(m_p);
        prep.openChunk();
        // The fill starts at 150, not 0, so a budget of 200 leaves room for 50 counted characters
        // before the chunk is changed.
        s.chunkFill = kChunkFillStart;
        while (book.next(s.line)) {
            // preparedChars is a running total for the book, so the count of one call is the
            // difference around it.
            auto before = s.preparedChars;
            prep.prepareLine();
            r.counted.push_back(s.preparedChars - before);
            r.written.push_back(utf8(s.line));
        }
        // Closing adds no end line: a last chunk ends with its last paragraph, or holds just its
        // header when nothing followed the change.
        prep.closeChunk();
        return r;
    }

    std::vector<std::string> chunk(const std::string& name) const {
        return readCp1251Lines(m_state.bookFolder() + "/" + name + ".txt");
    }
    std::string chunkPath(const std::string& name) const {
        return m_state.bookFolder() + "/" + name + ".txt";
    }
    bool hasChunk(const std::string& name) const {
        return fs::exists(m_state.bookFolder() + "/" + name + ".txt");
    }
    const JobParameters& params() const { return m_p; }

  private:
    TempDir m_dir;
    JobParameters m_p;
    ConversionState m_state;
};

// What stands before a narration paragraph under the default pitch, speed and pause. Tests that
// change those settings spell the prefix out themselves.
const std::string kPrefix = ".\\pit=100\\.\\Spd=136\\.\\pau=500\\ ";

// Builds the expected text with the real DialogMarkup, so tests using it check what prepareLine
// hands over, not the markup itself. A change in the markup's own texts moves both sides together
// and does not fail here.
std::string dialogMarkup(const std::string& handedUtf8, const JobParameters& p = {}) {
    std::string s = cp(handedUtf8);
    int dialog = 1;
    DialogMarkup(p).markDialogue(s, dialog);
    return utf8(s);
}

}  // namespace

TEST(LinePreparation, WorkedExamples) {
    struct Case {
        std::vector<std::string> book;
        std::int64_t counted;
        std::string written;
    } cases[] = {
        {{"\tГлава первая"}, 24, kPrefix + "Глава первая .\\pau=500\\ ."},
        {{""}, 0, ""},
        {{"    Был тёплый вечер; солнце садилось за реку, и", "в доме зажигались огни..."},
         70,
         kPrefix + "Был тёплый вечер ; солнце садилось за реку , и в доме зажигались огни  . "
                   "\\pau=500\\. ."},
        {{"Длинная строка, которая заканчивается переносом сло-", "ва и продолжается."},
         69,
         kPrefix + "Длинная строка , которая заканчивается переносом слова и продолжается ."},
        {{"Он сказал:"}, 10, kPrefix + "Он сказал ."},
        // The written form is what markDialogue makes of the line handed to it.
        {{"— Пойдём домой, — и улыбнулся."}, 30, dialogMarkup("- Пойдём домой , - и улыбнулся .")},
    };
    for (auto& c : cases) {
        Harness h;
        Prepared r = h.run(c.book);
        ASSERT_EQ(r.written.size(), 1u) << c.book[0];
        EXPECT_EQ(r.counted[0], c.counted) << c.book[0];
        EXPECT_EQ(r.written[0], c.written) << c.book[0];
        // The chunk holds the paragraph and nothing else: the first chunk gets no header, and
        // closing it adds no end line.
        EXPECT_EQ(h.chunk("0001"), std::vector<std::string>{c.written}) << c.book[0];
    }
}

TEST(LinePreparation, DialogLineIsHandedOnWithoutNarrationPrefix) {
    Harness h;
    Prepared r = h.run({"— Пойдём домой, — и улыбнулся.", "\t— Да.", "Текст."});
    EXPECT_EQ(r.written[0], dialogMarkup("- Пойдём домой , - и улыбнулся ."));
    EXPECT_EQ(r.written[1], dialogMarkup("- Да ."));
    EXPECT_EQ(r.written[2], kPrefix + "Текст .");
    // Spaces before a tab keep the tab in front of the dash: still a dialog line.
    Prepared t = h.run({"  \t- Ну?"});
    EXPECT_EQ(t.written[0], dialogMarkup("\t- Ну ?"));
}

TEST(LinePreparation, JoiningAndHeadings) {
    const std::string l39(39, 'a'), l40(40, 'a');
    struct Case {
        std::vector<std::string> book;
        std::vector<std::string> written;
    } cases[] = {
        // 39 characters: a heading with a pause; 40: joined with the next line.
        {{l39, "b."}, {kPrefix + l39 + " .\\pau=500\\ .", kPrefix + "b ."}},
        {{l40, "b."}, {kPrefix + l40 + " b ."}},
        // A short line ending with "-" is a heading, not a broken word.
        {{"Часть-", "вторая."}, {kPrefix + "Часть- .\\pau=500\\ .", kPrefix + "вторая ."}},
        // ". " ends a paragraph; ".  " does not.
        {{l40 + ". ", "b."}, {kPrefix + l40 + " . ", kPrefix + "b ."}},
        {{l40 + ".  ", "b."}, {kPrefix + l40 + " .  b ."}},
        // Empty lines in the middle of a joined paragraph add single spaces.
        {{l40, "", "", "c."}, {kPrefix + l40 + "  c ."}},
        // A joined hyphen continues straight into the next line, then paragraph joining.
        {{l40 + "сло-", "во", "и конец!"}, {kPrefix + l40 + "слово и конец !"}},
        // Semicolon at the paragraph end becomes a full stop; colon with a space stays.
        {{"Так;"}, {kPrefix + "Так ."}},
        {{l40 + ": ", "b."}, {kPrefix + l40 + " : ", kPrefix + "b ."}},
    };
    for (auto& c : cases) {
        Harness h;
        EXPECT_EQ(h.run(c.book).written, c.written) << c.book[0];
    }
}

// With no next line to join, the text is written as it stands: no full stop is added, and a
// trailing hyphen stays because the other half of the word is missing. The count of 42 is the 40
// letters plus " b".
TEST(LinePreparation, BookEndingWhileJoiningKeepsTheText) {
    const std::string l40(40, 'a');
    Harness h;
    Prepared r = h.run({l40 + " b"});
    ASSERT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.written[0], kPrefix + l40 + " b");
    EXPECT_EQ(r.counted[0], 42);
    Prepared hy = h.run({"x.", l40 + "сло-"});
    ASSERT_EQ(hy.written.size(), 2u);
    EXPECT_EQ(hy.written[1], kPrefix + l40 + "сло-");
}

// Several replacements are single passes, and their order shows in the results. "---" becomes "--"
// and three spaces become two, since a shortened pair is not looked at again. "~" turns into a
// hyphen after "--" has been reduced, so "—~" leaves two hyphens, while "_" and "^" simply vanish.
TEST(LinePreparation, PunctuationCleanUp) {
    struct Case {
        std::string line, written;
    } cases[] = {
        {"Раз--два~три_четыре^пять и ещё немного слов до конца.",
         "Раз-два-тричетырепять и ещё немного слов до конца ."},
        {"Тройной---дефис и ещё совсем немного слов до точки.",
         "Тройной--дефис и ещё совсем немного слов до точки ."},
        {"Три   пробела, два  пробела, а затем и конец строки.",
         "Три  пробела , два пробела , а затем и конец строки ."},
        {"Что?! Да: так; вот, ладно. Конец, и ещё слова для длины.",
         "Что ? ! Да : так ; вот , ладно . Конец , и ещё слова для длины ."},
        // Em dashes become hyphens before "--" is reduced.
        {"Тире——двойное и тире-—смешанное, тире—~тильда и ещё слова.",
         "Тире-двойное и тире-смешанное , тире--тильда и ещё слова ."},
        {"Многоточие из точек... и символ… и ещё немного слов тут.",
         "Многоточие из точек  . \\pau=500\\. . и символ . \\pau=500\\. и ещё немного слов тут ."},
    };
    for (auto& c : cases) {
        Harness h;
        Prepared r = h.run({c.line});
        EXPECT_EQ(r.written[0], kPrefix + c.written) << c.line;
    }
}

TEST(LinePreparation, CountsTheLineAfterTheDashesAreReplaced) {
    Harness h;
    // Counted as written at step 7: pause included, no clean-up spaces, no prefix.
    Prepared r = h.run({"\t\t  Заголовок", "Он шёл--и шёл, а потом сказал: да."});
    EXPECT_EQ(r.counted[0], 9 + 12);
    // 34 includes both hyphens of "--" and leaves out the spaces later put before the punctuation,
    // so moving the count behind the clean-up would change it.
    EXPECT_EQ(r.counted[1], 34);
    EXPECT_EQ(r.state.preparedChars, 9 + 12 + 34);
    // The fill grows by the same counts as the total, from its start of 150: 150 + 21 + 34 = 205.
    EXPECT_EQ(r.state.chunkFill, 150 + 9 + 12 + 34);
}

TEST(LinePreparation, ChunkThreeClosesAndFourOpens) {
    Harness h;
    // Budget 200: 150 + a line of 51 passes it.
    const std::string line(50, 'a');
    // 150 + 51 = 201 is past 200, so the line itself still goes into chunk 3 and the change comes
    // after it. The fill is then back at 150 for chunk 4.
    Prepared r = h.run({line + "."}, 3, 200.0);
    EXPECT_EQ(r.state.chunkNumber, 4);
    EXPECT_EQ(r.state.chunkFill, 150);
    auto c3 = h.chunk("0003");
    ASSERT_EQ(c3.size(), 2u);
    EXPECT_EQ(c3.back(), "конец блока   3.");
    const std::string raw3 = readFile(h.chunkPath("0003"));
    const std::string tail3 = cp("конец блока   3.") + "\r\n";
    ASSERT_GE(raw3.size(), tail3.size());
    EXPECT_EQ(raw3.substr(raw3.size() - tail3.size()), tail3);
    auto c4 = h.chunk("0004");
    ASSERT_EQ(c4.size(), 1u);
    EXPECT_EQ(c4.front(), "блок   4. \\pit=100\\.\\Spd=136\\");
    // Byte for byte, CR LF included.
    EXPECT_EQ(readFile(r.state.w), cp("блок   4. \\pit=100\\.\\Spd=136\\") + "\r\n");
}

// The comparison is strict: the fill goes 160, 170, 180 against a budget of 170, so the change
// comes after the third line.
TEST(LinePreparation, ChunkChangesOnlyWhenTheFillPassesTheBudget) {
    Harness h;
    // 150 + 10 + 10 = 170 equals the budget and is not past it; the third line is.
    Prepared r = h.run({"123456789.", "123456789.", "123456789."}, 1, 170.0);
    EXPECT_EQ(h.chunk("0001").size(), 4u);  // three lines and the tail
    EXPECT_EQ(h.chunk("0002").size(), 1u);  // the header only
    EXPECT_EQ(r.state.chunkFill, 150);
}

// The untrimmed tail alternates six end lines with five pause lines, starting and ending with an
// end line. With the one paragraph before it, the chunk has 12 lines. The pause lines and the next
// header take their speed from the job, here 140.
TEST(LinePreparation, UntrimmedTailHasElevenLines) {
    JobParameters p;
    p.trimTails = false;
    p.narrationSpeed = 140;
    p.paragraphPause = 300;
    Harness h(p);
    h.run({std::string(60, 'a') + ".", "b."}, 1, 200.0);
    auto c1 = h.chunk("0001");
    ASSERT_EQ(c1.size(), 12u);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(c1[1 + k], k % 2 == 0 ? "конец блока   1." : " .\\Spd=140\\.\\pau=300\\") << k;
    EXPECT_EQ(h.chunk("0002").front(), "блок   2. \\pit=100\\.\\Spd=140\\");
}

// 50 lines of 61 characters come to 3050, far past the budget of 200, yet there is no second
// chunk. Exactly 50 lines also means that no end line was written between them.
TEST(LinePreparation, SingleFileNeverChangesChunks) {
    JobParameters p;
    p.textOnly = true;
    Harness h(p);
    std::vector<std::string> book(50, std::string(60, 'a') + ".");
    Prepared r = h.run(book, 1, 200.0);
    EXPECT_EQ(r.state.chunkNumber, 1);
    EXPECT_EQ(h.chunk("0001").size(), 50u);
    EXPECT_FALSE(h.hasChunk("0002"));
}

TEST(LinePreparation, OtherSettingsGoIntoTheFixedTexts) {
    JobParameters p;
    p.narrationPitch = 70;
    p.narrationSpeed = 190;
    p.paragraphPause = 0;
    Harness h(p);
    Prepared r = h.run({"Глава", "Раз... два."});
    EXPECT_EQ(r.written[0], ".\\pit=70\\.\\Spd=190\\.\\pau=0\\ Глава .\\pau=0\\ .");
    EXPECT_EQ(r.written[1], ".\\pit=70\\.\\Spd=190\\.\\pau=0\\ Раз  . \\pau=0\\. . два .");
}

// Four digits are the least width, not the most. Cutting 10000 to its last four digits would give
// "0000", which the final check rules out.
TEST(LinePreparation, ChunksPastNineThousandNineHundredNinetyNineGetTheirFullNumber) {
    Harness h;
    h.run({std::string(60, 'a') + ".", "b."}, 9999, 200.0);
    EXPECT_EQ(h.chunk("9999").back(), "конец блока   9999.");
    EXPECT_EQ(h.chunk("10000").front(), "блок   10000. \\pit=100\\.\\Spd=136\\");
    EXPECT_FALSE(h.hasChunk("0000"));
}

TEST(LinePreparation, ObserverSeesProgressAndTheStatusOnce) {
    Harness h;
    RecordingObserver obs;
    h.run({"Первая строка текста.", "Вторая."}, 1, 13672.8, &obs);
    // The budget of 13672.8 reaches the observer rounded to a whole number. The book's progress is
    // 21 + 7 = 28, while the chunk's also includes the starting 150, giving 178.
    EXPECT_EQ(obs.chunkMax, 13673);
    EXPECT_EQ(obs.book, 21 + 7);
    EXPECT_EQ(obs.chunkValue, 150 + 21 + 7);
    int statuses = 0;
    for (auto& e : obs.events)
        if (e == "status: обработка словарём") ++statuses;
    // The dictionary status comes once for the run, not once per line, and also when no dictionary
    // was given, as here.
    EXPECT_EQ(statuses, 1);
}

TEST(LinePreparation, DictionarySeesTheCleanedLineWithSingleSpaces) {
    TempDir t;
    // A word-combination rule: it matches only where exactly one space stands before ";".
    writeCp1251Lines(t.file("d.dic"), {"вечер ;=ВЕЧЕР-ТОЧКА ;"});
    vocarta::dictionary::Dictionary d;
    d.load(t.file("d.dic"), false);
    Harness h;
    // The book already has a space before ";", and the clean-up puts one before punctuation. The
    // rule matches only if the two have been reduced to one by the time the dictionary sees the
    // line.
    Prepared r =
        h.run({"Был тёплый вечер ; солнце садилось за реку, и всё стихло."}, 1, 1e9, nullptr, &d);
    EXPECT_EQ(r.written[0],
              kPrefix + "Был тёплый ВЕЧЕР-ТОЧКА ; солнце садилось за реку , и всё стихло .");
    // The count is taken before the dictionary.
    EXPECT_EQ(r.counted[0], 57);
}

TEST(LinePreparation, TheParagraphsFirstWordTakesItsWholeWordRule) {
    // A paragraph begins with its first word, with no blank before it; whole-word rules mark a
    // word's start with one. Chekhov, «Драма на охоте»: «Потом ...» opens many paragraphs.
    TempDir t;
    writeCp1251Lines(t.file("d.dic"), {"потом=пото<м", "он=о<н"});
    vocarta::dictionary::Dictionary d;
    d.load(t.file("d.dic"), false);
    Harness h;
    Prepared r = h.run({"Потом он ушёл.", "", "Он ушёл потом."}, 1, 1e9, nullptr, &d);
    EXPECT_EQ(r.written[0], kPrefix + "пото<м о<н ушёл .");
    // Index 2, because the empty line between the paragraphs has its own entry at 1. Here "потом"
    // is last, so its rule must also match before the spaced full stop.
    EXPECT_EQ(r.written[2], kPrefix + "о<н ушёл пото<м .");
}
