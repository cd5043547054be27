#pragma once
// Russian number words: cardinals and ordinals in every case and gender, and the form a
// noun takes after a number. Everything is cp1251, built from the paradigm tables in
// numerals.cpp.
#include <cstdint>
#include <string>

namespace vocarta::normalise {

enum class Case { Nom, Gen, Dat, Acc, Ins, Pre };
inline constexpr int kCaseCount = 6;

// The column of a paradigm: three genders of the singular, and the plural.
enum class Form { Masc, Fem, Neut, Plur };

inline constexpr std::int64_t kMaxSpokenNumber = 999999999999;

// "двадцати одной"; n from 0 to kMaxSpokenNumber (empty beyond). The gender matters for
// 1 and 2 only.
std::string cardinal(std::int64_t n, Case c, Form f = Form::Masc);

// "тысяча восемьсот восьмидесятом"; n from 1 to kMaxSpokenNumber (empty otherwise).
// `animate`: the accusative of a masculine or plural ordinal is its genitive.
std::string ordinal(std::int64_t n, Case c, Form f, bool animate = false);

// The case and number a noun takes after the cardinal n that stands in case c
// ("5 рублей": Gen plural, "21 рубль": Nom singular, "к 5 рублям": Dat plural).
struct NounAgreement {
    Case nounCase;
    bool plural;
};
NounAgreement nounAfter(std::int64_t n, Case c);

// 1..3999 from upper-case Latin letters in the canonical spelling; 0 for anything else.
int parseRoman(std::string_view s);

}  // namespace vocarta::normalise
