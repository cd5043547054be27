#pragma once
// The speech normaliser: turns the written forms of a Russian text into the words a
// careful reader says ("Глава XII" -> "Глава двенадцатая", "в 1812 г." -> "в тысяча
// восемьсот двенадцатом году", "21 руб." -> "двадцать один рубль", "и т. д." -> "и так
// далее"). cp1251 in, cp1251 out. Speech tags (\name=N\) and stress marks "<" pass
// unchanged, so do all words no rule knows; a text with nothing to change comes back
// byte for byte. Rules never reach across a tag. The rule data are in rules.cpp.
//
// Usage:
//   std::string spoken = normaliseSpeech(chunkText);
//   NormaliseCounts counts; normaliseSpeech(book, &counts);  // what was changed, by kind
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vocarta::normalise {

enum class Kind {
    RomanChapter,  // Глава XII
    RomanName,     // Пётр I
    RomanLine,     // a line that is only a roman numeral
    Century,       // в XIX веке, XIX–XX вв.
    Year,          // в 1880 году, в 1812 г.
    Date,          // 2 мая
    Ending,        // 2-го, 23-х, 30-ти
    Preposition,   // к 9 часам, из 100 вещей
    Agreement,     // 1 копейка, 2 минуты
    Money,         // 21 руб., 90 коп.
    Percent,       // 10 %
    NumberSign,    // № 7
    Time,          // 10:30
    Abbreviation,  // т. е., г-н, проф., стр.
    Decimal,       // 3,5
    Fraction,      // 1/2, 2 1/2
    Unit,          // 5 км, 30°, $5, § 5
};
inline constexpr int kKindCount = 17;

// A short English name of the kind, for reports ("roman-chapter").
const char* kindName(Kind k);

struct NormaliseCounts {
    std::array<std::int64_t, kKindCount> byKind{};
    void add(Kind k) { ++byKind[static_cast<std::size_t>(k)]; }
    std::int64_t operator[](Kind k) const { return byKind[static_cast<std::size_t>(k)]; }
};

// `counts`, when given, is added to: one per written form changed.
std::string normaliseSpeech(std::string_view cp1251, NormaliseCounts* counts = nullptr);

}  // namespace vocarta::normalise
