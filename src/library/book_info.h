#pragma once
// Selecting a book in the library: what the library tab shows about it, and deleting it.
//
// Paths and the title are UTF-8 (file-system names); the preview rows are cp1251 bytes as
// the conversion reads them. The estimate is display text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::library {

// The three speed sliders the estimate divides by: narration (narrationSpeedSlider), direct speech
// (speechSpeedSlider), author's remarks (authorSpeedSlider).
struct Speeds {
    int narration = 136;
    int speech = 150;
    int author = 136;
};

struct BookInfo {
    std::string bookPath;              // full path of the book
    std::string bookName;              // title: the file name up to its first "."
    std::vector<std::string> preview;  // bookPreview: the first lines (at most 100), cp1251
    std::uint64_t size = 0;            // size in bytes of the text that is voiced
    std::uint64_t fileSize = 0;        // fileSizeBox: the size in bytes of the chosen file itself
    std::string estimate = "0";        // sounding time in hours, all digits
    double soundingSeconds = 0;        // listeningTimeBox: the same in seconds
    std::string recodeCaption;         // recodeButton: "Записать " + title + ".WIN"
    std::int64_t preparedChars = 0;    // the conversion's book progress starts again
    // bookProgressBar maximum: the size, or 1 for an empty book (a bar cannot run to 0).
    std::int64_t bookProgressMaximum = 1;
    // Why the book could not be read (in full); empty when it could. The rest then holds
    // what could be read: no lines, size and estimate 0 for a book that did not open.
    std::string error;
    // What an e-book says of itself (empty for plain text, or when it says nothing).
    std::string bookTitle;             // UTF-8
    std::vector<std::string> authors;  // UTF-8
};

// Sounding time in hours of a text of `size` bytes: size / (sum of the three speeds) / 130.
// Throws vocarta::Error when the speeds do not add up to a positive number.
double soundingHours(std::uint64_t size, const Speeds& speeds);

// Sounding time in hours: size / (sum of the three speeds) / 130, written as a general
// number of up to 15 significant digits with `decimalSeparator`. Throws vocarta::Error when
// the speeds do not add up to a positive number.
std::string soundingEstimate(std::uint64_t size, const Speeds& speeds,
                             std::string_view decimalSeparator);

// The decimal separator of the program's locale: the C++ global locale's, else the C
// locale's (what setlocale set), else ".".
std::string localeDecimalSeparator();

// Click on a book in the library file list: `folder` is the list's folder.
BookInfo selectBook(const std::string& folder, const std::string& fileName, const Speeds& speeds,
                    std::string_view decimalSeparator);
BookInfo selectBook(const std::string& folder, const std::string& fileName,
                    const Speeds& speeds = {});
// The same for a full path (the command line).
BookInfo bookInfo(const std::string& bookPath, const Speeds& speeds,
                  std::string_view decimalSeparator);

// "Удалить": deletes exactly the file `bookPath`, never a folder. Throws vocarta::Error
// (and deletes nothing) when no book is selected or its file is already gone.
void deleteBook(const std::string& bookPath);

}  // namespace vocarta::library
