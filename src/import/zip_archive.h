#pragma once
// A zip archive read through libzip, with a cap on what it may unpack in all, so a small
// archive that unpacks into gigabytes (a zip bomb) is refused instead of filling memory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace vocarta::import {

// Unpacked bytes one book may take from its archive.
inline constexpr std::uint64_t kMaxUnpackedBytes = 200ull * 1024 * 1024;

class ZipArchive {
  public:
    // Opens the archive; vocarta::Error (Russian) when it is not a readable zip.
    explicit ZipArchive(const std::string& path, std::uint64_t maxUnpacked = kMaxUnpackedBytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::vector<std::string> names() const;
    bool has(const std::string& name) const;
    // The entry's bytes, or nullopt when there is no such entry. vocarta::Error when it
    // cannot be unpacked or when the archive's cap would be passed.
    std::optional<std::string> read(const std::string& name);

  private:
    zip* m_zip = nullptr;
    std::string m_path;
    std::uint64_t m_max;
    std::uint64_t m_left;
};

}  // namespace vocarta::import
