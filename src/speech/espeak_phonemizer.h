#pragma once
// eSpeak NG's IPA for the neural voices: the phonemes a voice of the VITS family was trained
// on, clause by clause with the mark that ended each. A word marked with "<" after its
// stressed vowel is handed to eSpeak as phoneme input with the stress there (see
// stress_rewriter.h), so «за<мок» and «замо<к» come out with the stress mark "ˈ" on
// different syllables.
//
// eSpeak NG is initialised once per process and is not thread-safe: the phonemizer is for a
// process that has no EspeakEngine (the neural voice's speaking path), and is used from one
// thread.
#include <string>
#include <vector>

#include "speech/phoneme_ids.h"

namespace vocarta::speech {

class EspeakPhonemizer {
  public:
    // Starts eSpeak NG on its system data; throws vocarta::Error (Russian) when it cannot.
    EspeakPhonemizer();
    EspeakPhonemizer(const EspeakPhonemizer&) = delete;
    EspeakPhonemizer& operator=(const EspeakPhonemizer&) = delete;

    // The IPA clauses of a UTF-8 text read by eSpeak's voice `voice` ("ru", "en-us");
    // phoneme input "[[...]]" is understood. Throws vocarta::Error when eSpeak has no such
    // voice.
    std::vector<speech::PhonemeClause> ipaClauses(const std::string& utf8,
                                                  const std::string& voice);

    // A cp1251 text without tags, with stress marks, as IPA clauses of `voice`. For a
    // Russian voice a marked word is stressed where its mark says; every "<" is removed.
    std::vector<speech::PhonemeClause> phonemize(const std::string& cp1251,
                                                 const std::string& voice);

  private:
    void select(const std::string& voice);
    std::vector<std::string> mnemonics(const std::string& utf8);

    std::string m_voice;
};

// The mark that ended a clause, from the text eSpeak took for it (`consumed`: the clause and,
// when another follows, the first character of the next one, which eSpeak reads ahead).
speech::PhonemeClause clauseMark(const std::string& consumed, bool lastClause);

}  // namespace vocarta::speech
