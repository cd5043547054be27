#pragma once
// FNV-1a over 64 bits: a quick check that some bytes are the same as before (a cache file, a
// chunk's text). It is no defence against bytes made to collide on purpose.
//
//   Fnv1a h; h.add(text); std::string id = h.hex();   // 16 lower-case hex digits
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vocarta::text {

class Fnv1a {
  public:
    void add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            m_h ^= c;
            m_h *= 1099511628211ull;
        }
    }
    std::uint64_t value() const { return m_h; }
    std::string hex() const { return hexDigits(m_h); }

    // `v` as 16 lower-case hex digits, leading zeros kept.
    static std::string hexDigits(std::uint64_t v) {
        static const char digits[] = "0123456789abcdef";
        std::string s(16, '0');
        for (int k = 15; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = digits[v & 15];
        return s;
    }

  private:
    std::uint64_t m_h = 14695981039346656037ull;
};

// The hash of `bytes` as 16 hex digits.
inline std::string fnv1aHex(std::string_view bytes) {
    Fnv1a h;
    h.add(bytes);
    return h.hex();
}

}  // namespace vocarta::text
