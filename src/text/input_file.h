#pragma once
// Opening an input file (book, dictionary, settings, resume file, chunk text) so that no
// input can hang or exhaust the program: only a regular file is read (a device such as
// /dev/zero, a FIFO or a socket is refused, and opening never waits for a FIFO's writer),
// and only up to a size no real book comes near.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vocarta::text {

inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t(1) << 30;  // 1 GiB

// Opens `path` for reading. Throws vocarta::Error with a Russian message naming the file
// when it cannot be opened, is a folder, is not a regular file or is larger than
// `maxBytes`. The caller closes the returned file.
std::FILE* openInputFile(const std::string& path, std::uint64_t maxBytes = kMaxInputBytes);

}  // namespace vocarta::text
