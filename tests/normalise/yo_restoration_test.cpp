// «ё» restored before speaking, with the program's own word list: sentences of the corpus
// books (the book named in each row), as a chunk has them (marks spaced off).
#include "normalise/yo_restoration.h"

#include <gtest/gtest.h>

#include "conversion/normalising_engine.h"
#include "settings/reading_data.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

using testing::cp;
using testing::utf8;

const normalise::YoWords& programYoWords() {
    const normalise::YoWords* words = settings::yoWords();
    if (!words) throw Error("no word list at " + settings::yoWordsPath());
    return *words;
}

std::string yoRestored(const std::string& utf8Text) {
    return utf8(programYoWords().restore(cp(utf8Text)));
}

struct YoRow {
    const char* printed;
    const char* spoken;
};

void expectYoRows(const std::vector<YoRow>& rows) {
    for (const YoRow& r : rows) EXPECT_EQ(yoRestored(r.printed), r.spoken) << r.printed;
}

TEST(YoRestoration, WordsWhoseOnlyReadingHasYo) {
    expectYoRows({
        // Dostoevsky, «Бесы».
        {"- Злой дурак , ma bonne amie , злой дурак еще глупее , - благородно оппонировал "
         "Степан Трофимович .",
         "- Злой дурак , ma bonne amie , злой дурак ещё глупее , - благородно оппонировал "
         "Степан Трофимович ."},
        {"- Дарья , - прервала ее вдруг Варвара Петровна .",
         "- Дарья , - прервала её вдруг Варвара Петровна ."},
        {"Петр Степанович немного задумался .", "Пётр Степанович немного задумался ."},
        {"Он встал с места и прошел несколько шагов по комнате .",
         "Он встал с места и прошёл несколько шагов по комнате ."},
        {"- А-а , ты не забыла про попа . . . - ненавистно глянула на нее Варвара Петровна .",
         "- А-а , ты не забыла про попа . . . - ненавистно глянула на неё Варвара Петровна ."},
        {"- Да как же . . . ведь вы не живете с женой ?",
         "- Да как же . . . ведь вы не живёте с женой ?"},
        // Chekhov, «Палата № 6».
        {"Передним фасадом обращен он к больнице .", "Передним фасадом обращён он к больнице ."},
        // A participle's short forms other than the masculine have no «ё» (Dostoevsky).
        {"и все это будет в записке объяснено . . .", "и всё это будет в записке объяснено . . ."},
        {"он объяснен , они порождены", "он объяснён , они порождены"},
        // Capitals stay capitals; «ё» at the start of a word.
        {"ЕЩЕ РАЗ , и елка .", "ЕЩЁ РАЗ , и ёлка ."},
    });
}

TEST(YoRestoration, LeavesPrintedYoMarkedStressAndNamesInLowerCaseAlone) {
    expectYoRows({
        // Chekhov, «Драма на охоте» prints its «всё» and «чёрт».
        {"Я всё время глядел на нее .", "Я всё время глядел на неё ."},
        {"- К чёрту !", "- К чёрту !"},
        // A stress mark on the «ё»'s vowel stays with it; one elsewhere keeps the word.
        {"еще< и е<ще", "ещё< и е<ще"},
        // «Пётр» is a name: the word «петр» in lower case is not restored.
        {"петр и Петр", "петр и Пётр"},
        // Words no list knows, and Latin letters.
        {"небо , берег , летом , Peter .", "небо , берег , летом , Peter ."},
    });
}

TEST(YoRestoration, AllOrEverythingByTheNextWord) {
    expectYoRows({
        // Chekhov, «Драма на охоте» (its own «всё»/«все» taken as the answer).
        {"Все это было непродолжительно .", "Всё это было непродолжительно ."},
        {"Калинин все время наблюдал за мной .", "Калинин всё время наблюдал за мной ."},
        {"Мне все равно .", "Мне всё равно ."},
        {"Он все еще спал .", "Он всё ещё спал ."},
        {"Теперь все кончено .", "Теперь всё кончено ."},
        {"- Я тебе все расскажу .", "- Я тебе всё расскажу ."},
        {"Он все молчит .", "Он всё молчит ."},
        {"Вот и все .", "Вот и всё ."},
        {"все , что было", "всё , что было"},
        {"Но все-таки неловко .", "Но всё-таки неловко ."},
        {"Все эти люди пьяны .", "Все эти люди пьяны ."},
        {"Все окна заперты .", "Все окна заперты ."},
        {"все мы , все вы , все три", "все мы , все вы , все три"},
        {"Все поют и веселимся .", "Все поют и веселимся ."},
        {"Все стулья и диваны", "Все стулья и диваны"},
        {"все , кто пришел", "все , кто пришёл"},
        {"все обаяние пропало", "всё обаяние пропало"},
        // Chekhov, «Анна на шее»: like everyone.
        {"а во фраке , как все .", "а во фраке , как все ."},
        {"как и все , то есть", "как и все , то есть"},
        // Dostoevsky, «Бесы».
        {"Даша все молчала и слушала .", "Даша всё молчала и слушала ."},
        {"Все знают , что я прав .", "Все знают , что я прав ."},
    });
}

TEST(YoRestoration, PairsDecidedByTheWordBefore) {
    expectYoRows({
        // Dostoevsky, «Бесы».
        {"Та была не при всем рассудке .", "Та была не при всём рассудке ."},
        {"- Но о чем же вы думаете ?", "- Но о чём же вы думаете ?"},
        {"Лучше , чем я думал , всем нам .", "Лучше , чем я думал , всем нам ."},
        {"Я думал о нем всю ночь .", "Я думал о нём всю ночь ."},
        {"Он был нем как рыба .", "Он был нем как рыба ."},
        {"в моем доме , мы моем окна", "в моём доме , мы моем окна"},
        {"Он берет шляпу ; в берет вшита лента .", "Он берёт шляпу ; в берет вшита лента ."},
        {"слезы текли , до слезы", "слёзы текли , до слезы"},
        {"днем и ночью", "днём и ночью"},
    });
}

TEST(YoRestoration, DamagedListIsRefusedInRussian) {
    // A shared part longer than the word before, no count, no «ё», an unknown rule.
    for (const char* bad : {"0\xE5\xF9\xB8\r\n7x\r\n", "\xE5\xF9\xB8\r\n", "0\xE5\xF9\xE5\r\n",
                            "0\xE2\xF1\xB8 nonsense\r\n"}) {
        try {
            normalise::YoWords::parse(bad, "list.txt");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("повреждён"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("list.txt"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(normalise::YoWords::load("/nonexistent/yo-ru.txt"), Error);
    EXPECT_GT(programYoWords().size(), 60000u);
}

TEST(YoRestoration, EngineSpeaksTheRestoredTextOnlyWhileNormalising) {
    testing::FakeSpeechEngine fake;
    conversion::NormalisingEngine engine(fake);
    engine.speak(cp("Он еще здесь ."));
    engine.setYoWords(&programYoWords());
    engine.speak(cp("Он еще здесь ."));
    engine.setNormalising(false);
    engine.speak(cp("Он еще здесь ."));
    ASSERT_EQ(fake.spoken.size(), 3u);
    EXPECT_EQ(fake.spoken[0].text, cp("Он еще здесь ."));
    EXPECT_EQ(fake.spoken[1].text, cp("Он ещё здесь ."));
    EXPECT_EQ(fake.spoken[2].text, cp("Он еще здесь ."));
}

}  // namespace
}  // namespace vocarta
