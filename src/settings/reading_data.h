#pragma once
// The program's own reading data beside the stress dictionary: the words whose «ё» the
// engine-side reading restores («<data>/reading/yo-ru.txt», see settings::dataDir()).
#include <string>

#include "normalise/yo_restoration.h"

namespace vocarta::settings {

// «<data>/reading/yo-ru.txt», or empty when there is no data folder.
std::string yoWordsPath();

// The word list, read once per process on first use; null when the file is missing or
// damaged (the text is then spoken as printed).
const normalise::YoWords* yoWords();

}  // namespace vocarta::settings
