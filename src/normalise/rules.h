#pragma once
// The normaliser's rule tables: nouns with their forms and gender, prepositions with the
// cases they govern, abbreviations, personal names. The tables themselves are plain data
// in rules.cpp (UTF-8 there, cp1251 here); a linguist extends them there.
#include <string>
#include <string_view>
#include <vector>

#include "normalise/numerals.h"

namespace vocarta::normalise {

// A noun with its forms, and what it does to a number next to it: "в 1880 году" (year),
// "в XIX веке" (century), "Глава XII" (chapter), "40-х годах" (ordinalBefore: a number
// with an ending before it is an ordinal rather than a cardinal).
struct Noun {
    std::string forms[2][kCaseCount];  // [plural][case], cp1251, lower case
    Form gender = Form::Masc;
    bool animate = false;
    bool year = false, century = false, chapter = false, ordinalBefore = false;
    bool degree = false;  // "IV степени": the numeral before it is its ordinal
};

// One form of a noun found in the text: the noun, and every (case, plural) it can be.
struct NounForm {
    const Noun* noun = nullptr;
    std::vector<std::pair<Case, bool>> readings;
};

// A written word (folded to lower case, "ё" as "е", stress marks out) as a noun form.
NounForm findNoun(std::string_view key);
const Noun* nounByName(std::string_view nominativeUtf8);

// The cases a preposition governs, the likeliest first; empty for other words.
const std::vector<Case>& prepositionCases(std::string_view key);

// A fixed abbreviation: its written words (lower case; "." and "-" as written, a blank
// where blanks may stand) and what is said.
struct PhraseAbbreviation {
    std::vector<std::string> tokens;  // "т" "." " " "д" "."
    std::string spoken;               // cp1251
    bool title = false;               // stands before a name: never ends a sentence
    bool notAfterNumber = false;      // "см." after a number is centimetres
    bool endsSentence = false;        // "и т. д." may end a sentence, "т. е." never
    bool agrees = false;              // "т. н.": its adjective takes the next word's form
};
const std::vector<PhraseAbbreviation>& phraseAbbreviations();

// An abbreviated noun ("руб." -> рубль): what it stands for and how it may be used.
struct NounAbbreviation {
    std::string key;  // lower case, without the dot
    const Noun* noun = nullptr;
    bool plural = false;        // "вв.", "гг."
    bool lowerOnly = false;     // "г." and "в.": a capital one is an initial
    bool needsNumber = false;   // only right after a number ("г." of a year, "в.")
    bool title = false;         // before a capitalised name: "проф. Иванов"
    int kind = 0;               // 0 abbreviation, 1 money, 2 percent
    bool dot = true;            // written with a dot ("%" and "№" are not)
    bool dotOptional = false;   // "км" and "км." alike
    bool unit = false;          // a measure after its number ("5 км")
    bool beforeNumber = false;  // only before a number: "д. 5" (дом)
};
const std::vector<NounAbbreviation>& nounAbbreviations();

// A personal name that takes an ordinal after it ("Пётр I"): the case and gender of the
// written form, when the name is known.
struct NameForm {
    bool known = false;
    Case nameCase = Case::Nom;
    Form gender = Form::Masc;
};
NameForm findName(std::string_view key);

// The case a surname shows by its ending ("Камышеву" -> Dat); Nom when it shows none.
Case surnameCase(std::string_view key, Form titleGender);

// A lower-case word with a surname's ending ("петров", "ленина", "чайковский").
bool looksLikeSurname(std::string_view key);

// A rank or calling that "г." may stand before ("г. редактор", "гг. присяжные").
bool isTitleWord(std::string_view key);

// Lower-case genitive month names ("мая").
bool isMonthGenitive(std::string_view key);

// Cities that follow "г." (город rather than господин): known ones, and words with a
// town name's ending ("Смоленск", "Оренбурге").
bool isCity(std::string_view key);

// A month name in any case ("март", "марта", "марте").
bool isMonth(std::string_view key);

// Lower case, "ё" as "е", "<" dropped: how the tables are looked up.
std::string lookupKey(std::string_view cp1251Word);

}  // namespace vocarta::normalise
