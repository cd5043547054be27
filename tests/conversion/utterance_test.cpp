// A chunk's text as an utterance: its runs, pauses, rates, pitches and which role speaks.
#include "conversion/utterance.h"

#include <gtest/gtest.h>

#include "conversion/speech_tags.h"
#include "support/test_support.h"

namespace vocarta::conversion {
namespace {

using testing::cp;

// Parts as text: "1T[...]" a run spoken by role 1, "P500" pause, "R136" rate, "H100" pitch;
// "|" between the pieces of splitByVoice.
std::string show(const Utterance& parts) {
    std::string s;
    for (const UtterancePart& p : parts) {
        if (!s.empty()) s += " ";
        switch (p.kind) {
            case UtterancePart::Kind::Text:
                s += std::to_string(p.voice + 1) + "T[" + testing::utf8(p.text) + "]";
                break;
            case UtterancePart::Kind::Pause:
                s += "P" + std::to_string(p.value);
                break;
            case UtterancePart::Kind::Rate:
                s += "R" + std::to_string(p.value);
                break;
            case UtterancePart::Kind::Pitch:
                s += "H" + std::to_string(p.value);
                break;
        }
    }
    return s;
}

std::string show(const std::vector<Utterance>& pieces) {
    std::string s;
    for (const Utterance& u : pieces) s += (s.empty() ? "" : " | ") + show(u);
    return s;
}

TEST(Utterance, TagsBecomePartsAndRolesPickTheVoice) {
    struct Case {
        const char* in;
        int roles;
        const char* parts;
        const char* pieces;
    } cases[] = {
        {"Мама мы<ла раму.", 1, "1T[Мама мы<ла раму.]", "1T[Мама мы<ла раму.]"},
        {"Раз. \\pau=700\\ Два.", 1, "1T[Раз. ] P700 1T[ Два.]", "1T[Раз. ] P700 1T[ Два.]"},
        // A role change: the next run is the character's; rate and pitch carry over.
        {"\\Spd=150\\ \\pit=120\\ Он сказал: \\vce=2\\ — Иди! \\vce=1\\ И ушёл.", 3,
         "R150 H120 1T[ Он сказал: ] 2T[ — Иди! ] 1T[ И ушёл.]",
         "R150 H120 1T[ Он сказал: ] | R150 H120 2T[ — Иди! ] | R150 H120 1T[ И ушёл.]"},
        {"А. \\vce=3\\ Б. \\pit=90\\ В.", 3, "1T[А. ] 3T[ Б. ] H90 3T[ В.]",
         "1T[А. ] | 3T[ Б. ] H90 3T[ В.]"},
        // A role the setting has no voice for, or none at all: the narration's voice.
        {"А. \\vce=4\\ Б. \\vce=0\\ В.", 3, "1T[А. ] 1T[ Б. ] 1T[ В.]", "1T[А. ] 1T[ Б. ] 1T[ В.]"},
        {"А. \\vce=2\\ Б.", 1, "1T[А. ] 1T[ Б.]", "1T[А. ] 1T[ Б.]"},
        // The tag's name in any letter case, a malformed one dropped like the others.
        {"А. \\VCE=2\\ Б. \\vce=x\\ В.", 2, "1T[А. ] 2T[ Б.  В.]", "1T[А. ] | 2T[ Б.  В.]"},
    };
    for (const Case& c : cases) {
        const Utterance u = makeUtterance(cp(c.in), c.roles);
        EXPECT_EQ(show(u), c.parts) << c.in;
        EXPECT_EQ(show(splitByVoice(u)), c.pieces) << c.in;
    }
}

TEST(Utterance, RunsKeepTheOffsetsOfTheChunkText) {
    const std::string text = cp("Да. \\vce=2\\ Нет.");
    const Utterance u = makeUtterance(text, 2);
    ASSERT_EQ(u.size(), 2u);
    for (const UtterancePart& p : u)
        for (std::size_t i = 0; i < p.text.size(); ++i) {
            ASSERT_LT(p.origin[i], text.size());
            EXPECT_EQ(text[p.origin[i]], p.text[i]);
        }
    EXPECT_EQ(u[1].offset, text.find(cp(" Нет")));
}

TEST(Utterance, TaggedTextSpeaksAsTheOriginal) {
    // Through the tags again and back: the same text, and each piece's tags in it.
    const std::string text = cp("\\Spd=140\\ Раз, \\pau=300\\ два. \\vce=2\\ \\pit=110\\ Три.");
    for (const Utterance& piece : splitByVoice(makeUtterance(text, 2))) {
        const std::string again = taggedText(piece);
        EXPECT_EQ(taggedText(makeUtterance(again, 1)), again) << testing::utf8(again);
    }
    EXPECT_EQ(testing::utf8(taggedText(splitByVoice(makeUtterance(text, 2)).back())),
              "\\Spd=140\\\\pit=110\\ Три.");
    EXPECT_EQ(testing::utf8(taggedText(makeUtterance(text, 1))),
              "\\Spd=140\\ Раз, \\pau=300\\ два. \\pit=110\\ Три.");
}

}  // namespace
}  // namespace vocarta::conversion
