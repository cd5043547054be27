#pragma once
// «ё» restored before speaking: a book printed without «ё» has «еще», «идет», «черный»,
// «Петр», which eSpeak NG reads with «е». The words come from a word list
// (data/reading/yo-ru.txt, made by scripts/make-yo-data.py): a word whose «е» spelling is
// no word of its own always gets its «ё»; a word whose «е» spelling is one too («все»,
// «нем», «берет») only by the rule the list names for it:
//
//   all           «всё» before a clause end or a dash, before «это», «равно», «ещё», «же»,
//                 «время», a comparative («больше», «лучше»), a singular pronoun («он»), a
//                 singular verb or a neuter form («было», «кончено», «знает», «шутишь»,
//                 «видел»); «все» before a plural one («люди», «эти», «пришли», «знают»,
//                 «мы», «три»), before «, кто» and at a clause end after «как» or «как и»
//                 («как и все.»). Otherwise «всё», the more frequent.
//   prepositional «ё» right after «о», «об», «обо», «в», «во», «на», «при» («о нём»,
//                 «во всём», «в чём»), else «е» («нем как рыба», «всем», «чем»).
//   noun-after    «е» right after a preposition («в берет»), else «ё» («берёт»).
//   plural        «е» right after a preposition that takes the genitive («до слезы»,
//                 «у щеки»), else «ё» («слёзы», «щёки»).
//   usual         «ё»: the far more frequent reading («днём», «слёз», «чёрт»).
//
// A word the book prints with «ё» is never changed, nor is a word whose stress mark «<»
// stands on another vowel than the «ё» would. A word listed with a capital (a name,
// «Пётр») is restored only where it is written with one. cp1251 in and out, the same length.
//
// Usage:
//   YoWords words = YoWords::load(path);     // vocarta::Error when unreadable or damaged
//   std::string spoken = words.restore(text);
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vocarta::normalise {

class YoWords {
  public:
    enum class Rule : std::uint8_t { Always, All, Prepositional, NounAfter, Plural, Usual };

    static YoWords load(const std::string& path);
    // The same from the file's bytes; `name` goes into the error message.
    static YoWords parse(std::string_view bytes, const std::string& name);

    std::size_t size() const { return m_words.size(); }
    // `restored`, when given, is added to: one per word changed.
    std::string restore(std::string_view cp1251, std::int64_t* restored = nullptr) const;

  private:
    struct Entry {
        std::uint64_t yo = 0;  // bit k: the k-th character of the word is «ё»
        Rule rule = Rule::Always;
        bool capitalOnly = false;
    };
    bool wanted(const Entry& e, std::string_view text, std::size_t from, std::size_t to) const;

    std::unordered_map<std::string, Entry> m_words;  // key: the «е» spelling, lower case
};

}  // namespace vocarta::normalise
