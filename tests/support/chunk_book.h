#pragma once
// A prepared book for tests of the chunk loop: chunk texts 0001.txt… of short sentences in
// <tmp>/Книга, and its resume file; `tmp` is a folder of its own to use as TMPDIR.
#include <filesystem>
#include <string>

#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "support/test_support.h"

namespace vocarta::testing {

struct ChunkBook {
    TempDir dir;
    std::string folder = dir.file("Книга");
    std::string resume = dir.file("Vocarta.tmp");
    std::string tmp = dir.file("tmp");

    explicit ChunkBook(int n) {
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(tmp);
        for (int k = 1; k <= n; ++k)
            writeCp1251Lines(file(k, "txt"),
                             {"Фрагмент номер " + std::to_string(k) + ".", " Вторая строка."});
        conversion::writeResumeFile({1, n, dir.str() + "/", "Книга"}, resume);
    }
    std::string file(int k, const std::string& ext) const {
        return folder + "/" + conversion::chunkName(k) + "." + ext;
    }
    bool has(int k, const std::string& ext) const { return std::filesystem::exists(file(k, ext)); }
};

}  // namespace vocarta::testing
