// The frequent homographs RuLex leaves out, in sentences from the corpus books (a few cut
// down to the clause that holds the word): with the default stress dictionary the program
// says each as a reader does, which is what it says when the word carries the stress mark
// by hand.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

// Leaves out --no-dict, so the default dictionary applies to whatever text is passed. The exit
// code matters to the comparisons below: two failed runs with empty output would otherwise count
// as equal phonemes. EXPECT is used because ASSERT cannot return from a function that has a value
// to give back.
std::string phonemesWithDefaultDictionary(const std::string& utf8Text) {
    RunResult r = runCommand({cliPath(), "say", "--phonemes", utf8Text});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// One row is a pair of texts to be spoken alike. The source is never opened; it only names the
// book in a failure message.
struct Homograph {
    const char* source;  // the corpus book
    const char* sentence;
    // The "<" stands right after the stressed vowel: "глаза<" is stressed on the last one,
    // "го<рода" on the first. Apart from these marks the text must match the sentence letter for
    // letter, or the phonemes would differ for a reason other than stress.
    const char* marked;  // the same with the reader's stress
};

// Some spellings appear with both stresses, so a rule for the bare word cannot satisfy the table:
// "плачу< половину" but "о своем ребеночке пла<чу", "голоса< и шум" but "с чужого го<лоса". Keep
// both rows of such a pair when editing. A row may also test two words at once, as "до<ма" and
// "часа<" do.
const Homograph kHomographs[] = {
    {"dostoevsky_besy.fb2", "Затем кто-то напечатал, что он уже умер.",
     "Затем кто-то напечатал, что он уже< умер."},
    {"dostoevsky_besy.fb2", "Раз заплатишь – потом не оберешься.",
     "Раз заплатишь – пото<м не оберешься."},
    {"chekhov_drama_na_okhote.txt", "Я преклоняюсь перед правилами, потому что люблю порядок.",
     "Я преклоняюсь пе<ред правилами, потому что люблю порядок."},
    {"dostoevsky_besy.fb2", "Степан Трофимович таращил глаза и трепетал.",
     "Степан Трофимович таращил глаза< и трепетал."},
    {"dostoevsky_besy.fb2", "Один, один он мне остался теперь, одна надежда моя!",
     "Один, один он мне остался теперь, одна надежда моя<!"},
    {"dostoevsky_besy.fb2", "Кому будет все равно жить или не жить, тот будет новый человек.",
     "Кому< будет все равно жить или не жить, тот будет новый человек."},
    {"dostoevsky_besy.fb2", "Я слишком предвижу, к чему вы клоните.",
     "Я слишком предвижу, к чему< вы клоните."},
    {"dostoevsky_besy.fb2", "Он не верил, что оно так и кончилось!",
     "Он не верил, что оно< так и кончилось!"},
    {"dostoevsky_besy.fb2", "Вдруг голоса и шум чьих-то скорых шагов послышались в коридоре.",
     "Вдруг голоса< и шум чьих-то скорых шагов послышались в коридоре."},
    {"dostoevsky_besy.fb2", "Жил он уединенно, на краю города, и не любил гостей.",
     "Жил он уединенно, на краю го<рода, и не любил гостей."},
    {"dostoevsky_besy.fb2", "Май был в полном расцвете; вечера стояли удивительные.",
     "Май был в полном расцвете; вечера< стояли удивительные."},
    {"dostoevsky_besy.fb2", "Доктора Зальцфиша привезли уже поздно ночью.",
     "До<ктора Зальцфиша привезли уже поздно ночью."},
    {"dostoevsky_besy.fb2", "Произнесены были эти ядовитые слова с замечательным раздражением.",
     "Произнесены были эти ядовитые слова< с замечательным раздражением."},
    {"dostoevsky_besy.fb2", "Закружилась голова; стены пошли кругом.",
     "Закружилась голова; стены пошли круго<м."},
    {"dostoevsky_besy.fb2", "Шатова я не застал дома; забежал через два часа – опять нет.",
     "Шатова я не застал до<ма; забежал через два часа< – опять нет."},
    {"chekhov_drama_na_okhote.txt", "На душе моей скверно и жутко, как в лесу в дождливую ночь.",
     "На душе моей скверно и жутко, как в лесу< в дождливую ночь."},
    {"chekhov_drama_na_okhote.txt", "Я помню себя качающимся с Тиной в саду на качелях.",
     "Я помню себя качающимся с Тиной в саду< на качелях."},
    {"sologub_tyazhelye_sny.txt", "Они поженились в прошлом году на Красной Горке.",
     "Они поженились в прошлом году< на Красной Горке."},
    {"sologub_tyazhelye_sny.txt", "Он видел себя на берегу моря.",
     "Он видел себя на берегу< моря."},
    {"dostoevsky_besy.fb2", "Она сидела в углу, почти рядом с Шатовым.",
     "Она сидела в углу<, почти рядом с Шатовым."},
    {"chekhov_drama_na_okhote.txt", "Я тоже нанимал их, потому плачу половину.",
     "Я тоже нанимал их, потому плачу< половину."},
    {"dostoevsky_besy.fb2", "И все больше о своем ребеночке плачу.",
     "И все больше о своем ребеночке пла<чу."},
    {"dostoevsky_besy.fb2", "Он схватил с полки револьвер.", "Он схватил с по<лки револьвер."},
    {"dostoevsky_besy.fb2", "Не сказала ни слова.", "Не сказала ни сло<ва."},
    {"dostoevsky_besy.fb2", "Хвалил с чужого голоса, разумеется.",
     "Хвалил с чужого го<лоса, разумеется."},
};

// The reference is the program's own output for the marked text, not stored phonemes, so the table
// needs no phoneme notation. Both texts go through the same dictionary, which leaves the stress of
// the marked words as the difference being tested.
TEST(HomographStress, TheDefaultDictionarySaysThemAsAReaderDoes) {
    // Each row starts the program twice. EXPECT lets the loop go on after a mismatch, so one run
    // reports every row that fails.
    for (const Homograph& h : kHomographs)
        EXPECT_EQ(phonemesWithDefaultDictionary(h.sentence),
                  phonemesWithDefaultDictionary(h.marked))
            << h.sentence << " (" << h.source << ")";
}

// The book side applies the whole dictionary: its word combinations reach the chunk files.
TEST(HomographStress, WordCombinationsReachTheChunkText) {
    TempDir d;
    writeCp1251Lines(d.file("Книга.txt"),
                     {"Вечером уже темнело в лесу и в саду, а полки шли дальше."});
    // Neither --dict nor --no-dict is given, which selects the default dictionary. The chunk text
    // is read from the folder named after the book, "Книга".
    auto r = runCommand({cliPath(), "prepare", d.file("Книга.txt")}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string text;
    for (const auto& l : readCp1251Lines(d.file("Книга/0001.txt"))) text += l + "\n";
    // Each part is looked for separately, so punctuation and its spacing do not matter. The
    // neighbouring word is kept where it decides the stress: "полки< шли" here, against "с по<лки"
    // in the table above. A part broken over two lines would not be found, as the lines are joined
    // with a newline.
    for (const char* part : {"уже<", "в лесу<", "в саду<", "полки< шли"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

}  // namespace
}  // namespace vocarta::testing
