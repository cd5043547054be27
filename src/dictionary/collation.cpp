#include "dictionary/collation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/cp1251.h"

namespace vocarta::dictionary {
namespace {

// Weight of every byte for round 1: folded non-letters keep their byte order, then the 33
// Russian small letters in alphabetical order. Fewer than 256 distinct folded values exist,
// so the weights fit in one byte.
struct Weights {
    std::array<unsigned char, 256> w{};
    Weights() {
        const unsigned char* fold = text::foldTable();
        // cp1251 small Russian letters: а..я are 0xE0..0xFF, ё is 0xB8.
        auto isRussianSmall = [](unsigned c) { return c >= 0xE0 || c == 0xB8; };
        std::array<unsigned, 256> rank{};
        unsigned next = 0;
        for (unsigned c = 0; c < 256; ++c) {
            if (fold[c] != c || isRussianSmall(c)) continue;  // capitals and Russian later
            rank[c] = next++;
        }
        for (unsigned c = 0xE0; c <= 0xFF; ++c) {
            rank[c] = next++;
            if (c == 0xE5) rank[0xB8] = next++;  // ё right after е
        }
        for (unsigned c = 0; c < 256; ++c) w[c] = static_cast<unsigned char>(rank[fold[c]]);
    }
};

const Weights& weights() {
    static const Weights table;
    return table;
}

}  // namespace

int collateCompare(std::string_view a, std::string_view b) {
    const unsigned char* w = weights().w.data();
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        unsigned char x = w[static_cast<unsigned char>(a[k])];
        unsigned char y = w[static_cast<unsigned char>(b[k])];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool collateLess(std::string_view a, std::string_view b) {
    return collateCompare(a, b) < 0;
}

std::string collationKey(std::string_view s) {
    const unsigned char* w = weights().w.data();
    std::string k(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        k[i] = static_cast<char>(w[static_cast<unsigned char>(s[i])]);
    return k;
}

std::uint64_t collationHead(std::string_view s) {
    const unsigned char* w = weights().w.data();
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < 8; ++i)
        h = h << 8 | (i < s.size() ? w[static_cast<unsigned char>(s[i])] : 0u);
    return h;
}

}  // namespace vocarta::dictionary
