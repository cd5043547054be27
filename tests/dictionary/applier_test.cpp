// Applying the working pairs: the worked examples, and the fast form against the plain walk.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "dictionary/applier.h"
#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "text/cp1251.h"
#include "text/replace.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::cp;
using vocarta::testing::utf8;

namespace {

// The plain walk, written independently of the program's replace helpers: for every
// position 0..dicItem, one left-to-right replace-all, case distinct when the find text
// holds "$" (which is removed), case-folded otherwise; a pair that would make the line
// longer than its bound leaves it as it stood and ends the walk.
bool matchesAt(const std::string& s, std::size_t i, const std::string& f, bool exact) {
    if (i + f.size() > s.size()) return false;
    for (std::size_t k = 0; k < f.size(); ++k) {
        char a = s[i + k], b = f[k];
        if (!exact) {
            a = vocarta::text::fold(a);
            b = vocarta::text::fold(b);
        }
        if (a != b) return false;
    }
    return true;
}

void naiveApply(const std::vector<std::string>& find, const std::vector<std::string>& repl,
                int dicItem, std::string& s) {
    const std::size_t limit = vd::lineGrowthLimit(s.size());
    for (int a = 0; a <= dicItem; ++a) {
        const std::size_t p = static_cast<std::size_t>(a);
        std::string f = p < find.size() ? find[p] : "";
        const std::string r = p < repl.size() ? repl[p] : "";
        bool exact = false;
        if (f.find('$') != std::string::npos) {
            exact = true;
            std::string q;
            for (char c : f)
                if (c != '$') q += c;
            f = q;
        }
        if (f.empty()) continue;
        std::string out;
        std::size_t i = 0;
        while (i < s.size()) {
            if (matchesAt(s, i, f, exact)) {
                out += r;
                i += f.size();
            } else {
                out += s[i++];
            }
        }
        if (out.size() > limit) return;
        s = out;
    }
}

// One line through the fast form and through the plain walk: the two must agree. `changed`
// counts the lines the dictionary changed.
::testing::AssertionResult agreesWithPlainWalk(vd::Applier& fast,
                                               const std::vector<std::string>& find,
                                               const std::vector<std::string>& repl,
                                               const std::string& line, long& changed) {
    std::string expected = line, got = line;
    naiveApply(find, repl, static_cast<int>(find.size()), expected);
    fast.apply(got);
    changed += expected != line;
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "line «" << utf8(line) << "»: «" << utf8(got)
                                         << "» instead of «" << utf8(expected) << "»";
}

vd::Dictionary fromOwnFormat(const std::vector<std::string>& entriesUtf8) {
    std::vector<std::string> lines{cp("# Словарь программы Vocarta=ве<рсия словаря< 00001")};
    for (const auto& e : entriesUtf8) lines.push_back(cp(e));
    vd::Dictionary d;
    d.loadLines(lines, false);
    return d;
}

}  // namespace

TEST(Application, WorkedExamples) {
    struct Case {
        std::vector<std::string> entries;  // own-format entry texts, loaded in this order
        const char* line;
        const char* result;
    } cases[] = {
        {{}, "Над нами облако .", "Над нами облако ."},
        {{" облако = о<блако "}, "Над нами облако .", "Над нами о<блако ."},
        {{" облако = о<блако "}, "облако плывёт", "облако плывёт"},
        {{" облако = о<блако "}, "и ОБЛАКО плывёт", "и о<блако плывёт"},
        {{"$Пушкин = Пу<шкин "}, "Это Пушкин . А пушкин ?", "Это  Пу<шкин . А пушкин ?"},
        {{"ться=ца"}, "смеяться", "смеяца"},
        {{"ться=ца"}, "СМЕЯТЬСЯ и биться", "СМЕЯца и бица"},
        // The second pair works on the output of the first.
        {{" кот = ко<т ", "о<т=о<тик"}, "а кот спит", "а ко<тик спит"},
        // Inserted text is not searched again by the same pair; no overlap.
        {{"аа=ааа"}, "аааа", "аааааа"},
        {{"ааа=б"}, "аааааа а", "бб а"},
        // Speech tags in the line are text like any other.
        {{"300=150"}, "\\pau=300\\ кот", "\\pau=150\\ кот"},
        // "ё" and "е" are different letters; Ё folds to ё.
        {{" ёлка = ё<лка "}, "и елка и ЁЛКА .", "и елка и ё<лка ."},
        // An entry without "=" gives no pair; a find text of "$" alone replaces nothing.
        {{"кот", "$= кто"}, "кот", "кот"},
    };
    for (const auto& c : cases) {
        vd::Dictionary d = fromOwnFormat(c.entries);
        std::string line = cp(c.line);
        d.applyDictionary(line);
        EXPECT_EQ(utf8(line), c.result) << c.line;
    }
}

TEST(Application, OrderOfASavedDictionaryIsLoadOrder) {
    // Later pairs see what earlier ones made, and the order of the file decides.
    vd::Dictionary ab = fromOwnFormat({"кот=пёс", "пёс=волк"});
    vd::Dictionary ba = fromOwnFormat({"пёс=волк", "кот=пёс"});
    std::string x = cp("кот"), y = cp("кот");
    ab.applyDictionary(x);
    ba.applyDictionary(y);
    EXPECT_EQ(utf8(x), "волк");
    EXPECT_EQ(utf8(y), "пёс");
}

TEST(Application, CopiesAndReloadsApplyTheirOwnPairs) {
    vd::Dictionary d = fromOwnFormat({"кот=пёс"});
    std::string line = cp("кот");
    d.applyDictionary(line);  // builds the automaton
    vd::Dictionary copy = d;
    d.loadLines({cp("кот=мышь")}, false);
    std::string a = cp(" кот "), b = cp("кот");
    d.applyDictionary(a);
    copy.applyDictionary(b);
    EXPECT_EQ(utf8(a), " мышь ") << "reload must rebuild";  // marker format: whole word
    EXPECT_EQ(utf8(b), "пёс");
    // Editing the blocks does not touch the working pairs.
    d.block(5).clear();
    std::string c = cp(" кот ");
    d.applyDictionary(c);
    EXPECT_EQ(utf8(c), " мышь ");
}

namespace {

struct RandomCase {
    std::vector<std::string> find, repl;
    std::vector<std::string> lines;
};

// Few letters, so that finds overlap, chain and repeat; both cases, ё/Ё/е, spaces, "$",
// and the characters of speech tags.
RandomCase makeCase(std::mt19937& rng) {
    static const std::string alphabet = cp("аАбБеЕёЁ  <\\=.pz");
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto word = [&](std::size_t maxLen) {
        std::string s;
        const std::size_t len = pick(maxLen + 1);
        for (std::size_t k = 0; k < len; ++k) s += alphabet[pick(alphabet.size())];
        return s;
    };
    RandomCase c;
    const std::size_t pairs = 1 + pick(pick(4) == 0 ? 120 : 25);
    for (std::size_t k = 0; k < pairs; ++k) {
        std::string f;
        const auto kind = pick(10);
        if (kind == 0) {
            f = "";  // empty find text
        } else if (kind <= 2 && !c.repl.empty()) {
            // Part of an earlier replacement: a chain.
            const std::string& r = c.repl[pick(c.repl.size())];
            if (!r.empty()) {
                const std::size_t from = pick(r.size());
                f = r.substr(from, 1 + pick(r.size() - from));
            }
        } else {
            f = word(4);
        }
        if (pick(4) == 0) f.insert(pick(f.size() + 1), 1, '$');  // case distinct
        if (pick(20) == 0) f += '$';
        c.find.push_back(f);
        c.repl.push_back(word(pick(5) == 0 ? 0 : 5));
    }
    for (int k = 0; k < 6; ++k) {
        std::string line = word(pick(3) == 0 ? 80 : 20);
        if (pick(3) == 0) line = "\\pau=300\\" + line;
        if (pick(4) == 0 && !c.find.empty()) {
            // Make sure some finds really occur.
            std::string f = c.find[pick(c.find.size())];
            std::erase(f, '$');
            line.insert(pick(line.size() + 1), vocarta::text::upperCase(f));
        }
        c.lines.push_back(line);
    }
    return c;
}

}  // namespace

TEST(Application, FastFormGivesTheBytesOfThePlainWalk) {
    std::mt19937 rng(20261218);
    long changed = 0, lines = 0;
    for (int round = 0; round < 4000; ++round) {
        RandomCase c = makeCase(rng);
        const int dicItem = static_cast<int>(c.find.size());
        vd::Applier fast(c.find, c.repl, c.find.size());
        for (const auto& line : c.lines) {
            std::string expected = line, got = line;
            naiveApply(c.find, c.repl, dicItem, expected);
            fast.apply(got);
            ++lines;
            if (expected != line) ++changed;
            ASSERT_EQ(got, expected) << "round " << round << ", line «" << utf8(line) << "»";
        }
    }
    // The cases must exercise the rules, not just pass through unchanged.
    EXPECT_GT(changed, lines / 2);
}

// Tiny dictionaries over four letters, a space and two signs, on short lines: replacements
// that meet at the end of the line, share text with what they replace, or feed later pairs.
TEST(Application, FastFormOnTinyCases) {
    std::mt19937 rng(5);
    const std::string alphabet = cp("аАбБ  =.");
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto word = [&](std::size_t maxLen) {
        std::string s;
        for (std::size_t k = pick(maxLen + 1); k > 0; --k) s += alphabet[pick(alphabet.size())];
        return s;
    };
    for (int round = 0; round < 60000; ++round) {
        std::vector<std::string> find, repl;
        for (std::size_t k = 1 + pick(6); k > 0; --k) {
            find.push_back(word(4));
            if (pick(5) == 0) find.back().insert(pick(find.back().size() + 1), 1, '$');
            repl.push_back(word(5));
        }
        const std::string line = word(12);
        std::string expected = line, got = line;
        naiveApply(find, repl, static_cast<int>(find.size()), expected);
        vd::Applier(find, repl, find.size()).apply(got);
        ASSERT_EQ(got, expected) << "round " << round << ", line «" << utf8(line) << "»";
    }
}

// Dictionaries of mostly whole words (" word "), as the marker format makes them: the same
// word in several pairs, words that replacements create for later pairs, replacements that
// join or split words, case-distinct words, and now and then a find text that is not a whole
// word; lines of short words with single and double spaces.
TEST(Application, FastFormOnWholeWordDictionaries) {
    std::mt19937 rng(77);
    const std::string letters = cp("аАбБвё<");
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto bare = [&](std::size_t maxLen) {
        std::string s;
        for (std::size_t k = 1 + pick(maxLen); k > 0; --k) s += letters[pick(letters.size())];
        return s;
    };
    auto text = [&](std::size_t words) {
        std::string s;
        for (std::size_t k = 0; k < words; ++k) s += std::string(1 + (pick(6) == 0), ' ') + bare(3);
        if (pick(2)) s += ' ';
        return s;
    };
    long changed = 0, lines = 0;
    for (int round = 0; round < 6000; ++round) {
        std::vector<std::string> find, repl;
        for (std::size_t k = 1 + pick(pick(3) == 0 ? 60 : 12); k > 0; --k) {
            std::string f;
            const auto kind = pick(12);
            if (kind == 0) {
                f = text(1 + pick(2));  // not a whole word: spaces inside, or none at the end
                if (pick(2)) f = f.substr(0, 1 + pick(f.size()));
            } else if (kind <= 2 && !repl.empty()) {
                f = repl[pick(repl.size())];  // a chain
            } else if (kind == 3 && !find.empty()) {
                f = find[pick(find.size())];  // the same find text again
            } else {
                f = " " + bare(3) + " ";
            }
            if (pick(6) == 0) f.insert(pick(f.size() + 1), 1, '$');
            find.push_back(f);
            const auto r = pick(6);
            repl.push_back(r == 0   ? std::string()
                           : r == 1 ? " "
                           : r == 2 ? text(2)
                                    : " " + bare(4) + " ");
        }
        vd::Applier fast(find, repl, find.size());
        for (int k = 0; k < 4; ++k) {
            std::string line = text(1 + pick(12));
            if (pick(2)) line.erase(0, 1);
            if (pick(3) == 0) line = vocarta::text::upperCase(line);
            ++lines;
            ASSERT_TRUE(agreesWithPlainWalk(fast, find, repl, line, changed)) << "round " << round;
        }
    }
    EXPECT_GT(changed, lines / 2);
}

// Stress dictionaries: whole words only, each replacement the same word with marks put in
// or taken out, a letter's case changed, now and then a chain, a word again, a "$" or a
// replacement that is no whole word. Many pairs meet in one line, at one place too (marks put
// in side by side), which the noted changes must order as the plain walk does.
TEST(Application, FastFormOnStressDictionaries) {
    std::mt19937 rng(4242);
    const std::string letters = cp("абвАБё");
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto word = [&] {
        std::string s;
        for (std::size_t k = 1 + pick(3); k > 0; --k) s += letters[pick(letters.size())];
        return s;
    };
    auto marked = [&](std::string w) {
        for (std::size_t k = pick(3); k > 0; --k) {
            const auto at = pick(w.size() + 1);
            if (pick(4) == 0 && at < w.size() && w[at] == '<')
                w.erase(at, 1);
            else
                w.insert(at, 1, pick(5) == 0 ? '+' : '<');
        }
        if (pick(5) == 0) w[pick(w.size())] = vocarta::text::upperByte(w[0]);
        return w;
    };
    long changed = 0, lines = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> find, repl, words;
        for (std::size_t k = 1 + pick(40); k > 0; --k) {
            std::string w = pick(4) == 0 && !words.empty() ? words[pick(words.size())] : word();
            if (pick(8) == 0 && !repl.empty()) w = repl[pick(repl.size())].substr(1);  // a chain
            if (!w.empty() && w.back() == ' ') w.pop_back();
            if (w.empty()) w = word();
            words.push_back(w);
            std::string f = " " + w + " ";
            if (pick(10) == 0) f.insert(1 + pick(f.size() - 1), 1, '$');
            find.push_back(f);
            const auto r = pick(20);
            repl.push_back(r == 0   ? std::string(" ")
                           : r == 1 ? " " + marked(w) + " " + word() + " "
                                    : " " + marked(w) + " ");
        }
        vd::Applier fast(find, repl, find.size());
        for (int k = 0; k < 4; ++k) {
            std::string line;
            for (std::size_t j = 1 + pick(16); j > 0; --j)
                line += std::string(1 + (pick(8) == 0), ' ') +
                        (pick(3) ? words[pick(words.size())] : word());
            if (pick(2)) line += ' ';
            if (pick(4) == 0) line = vocarta::text::upperCase(line);
            ++lines;
            ASSERT_TRUE(agreesWithPlainWalk(fast, find, repl, line, changed)) << "round " << round;
        }
    }
    EXPECT_GT(changed, lines / 2);
}

// Cases the random ones meet too rarely: a line end that a later replacement moves, whole
// words after double spaces, at the start and end of the line, and words a replacement makes.
TEST(Application, FastFormOnWholeWordEdges) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* line;
        const char* result;
    } cases[] = {
        {{{" б", " б "}, {" б ", " в "}}, "а б", "а в "},            // a space appended at the end
        {{{"б", "б "}, {" б ", "в"}}, "а б", "ав"},                  // the same, behind the word
        {{{"а", "а б"}, {"б", "б "}, {" б ", "в"}}, "а", "ав"},      // and on a word made so
        {{{" б", " бб"}, {" бб ", "!"}}, "а б ", "а!"},              // a word grown at the end
        {{{"а ", ""}, {" бб", "-"}}, " ба б", "-"},                  // two words joined
        {{{"а", ""}, {" б ", "-"}}, " ба б ", "-б "},                // a word shortened into one
        {{{" а ", "x"}}, "а  а  а ", "а xx"},                        // double spaces
        {{{" а ", " б "}, {" б ", " в "}}, " а  а", " в  а"},        // a chain
        {{{" а ", " б б "}, {" б ", "1"}}, " а ", "1б "},            // not searched again by itself
        {{{" $Аб ", "x"}, {" аб ", "y"}}, " Аб аб АБ ", "xабy"},     // case distinct first
        {{{" аб ", "1"}, {" аб ", "2"}}, " аб ", "1"},               // the same word twice
        {{{"б", " "}, {" а а ", "x"}}, " абаб ", "x "},              // a word split in two
        {{{" а ", " а< "}, {" б ", "в"}}, " а б ", " а<в"},          // a mark no find text holds
        {{{" а ", "x а "}, {" б ", " б y"}}, " б  а ", " б yx а "},  // put in at one place
    };
    for (const auto& c : cases) {
        std::vector<std::string> find, repl;
        for (const auto& [f, r] : c.pairs) {
            find.push_back(cp(f));
            repl.push_back(cp(r));
        }
        std::string expected = cp(c.line), got = cp(c.line);
        naiveApply(find, repl, static_cast<int>(find.size()), expected);
        vd::Applier(find, repl, find.size()).apply(got);
        EXPECT_EQ(utf8(expected), c.result) << c.line;
        EXPECT_EQ(utf8(got), c.result) << c.line;
    }
}

// A find text longer than the distance that is kept per position must still be found when
// an earlier pair completes it far from its start.
TEST(Application, FastFormFindsVeryLongFindTexts) {
    const std::string body(70000, cp("а")[0]);
    const std::vector<std::string> find{cp("в"), cp("б") + body + cp("г")}, repl{cp("г"), "x"};
    std::string line = cp("б") + body + cp("в");
    vd::Applier(find, repl, find.size()).apply(line);
    EXPECT_EQ(line, "x");
}

TEST(Application, FastFormOnRealDictionaryAndBook) {
    VOCARTA_REQUIRE_CORPUS("dict-mixed.dic");
    VOCARTA_REQUIRE_CORPUS("pushkin_pikovaya_dama.txt");
    vd::Dictionary d;
    d.load(vocarta::testing::corpusFile("dict-mixed.dic"), false);
    std::ifstream in(vocarta::testing::corpusFile("pushkin_pikovaya_dama.txt"), std::ios::binary);
    std::string line;
    int changed = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Words and punctuation set off by single spaces, as the preparation leaves them.
        for (const char* p : {",", ".", "!", "?", ":", ";"})
            vocarta::text::replaceAll(line, p, std::string(" ") + p);
        std::string expected = line, got = line;
        naiveApply(d.findTexts(), d.replacementTexts(), d.dicItem(), expected);
        d.applyDictionary(got);
        ASSERT_EQ(got, expected);
        changed += expected != line;
    }
    EXPECT_GT(changed, 50);
}
