#pragma once
// The pronunciation dictionary in memory: five sorted block lists, the working pairs in
// load order and their count dicItem.
#include <string>

namespace vocarta::dictionary {

class Dictionary {
public:
    // Loads a dictionary file; with `merge` the file joins what is in memory.
    // Throws vocarta::Error and leaves the dictionary as it was when the file cannot be read.
    void load(const std::string& path, bool merge);
    // Applies every working pair, in load order, to the prepared line.
    void obrabotka_slovarem(std::string& stroka) const;
    int dicItem() const { return m_dicItem; }

private:
    int m_dicItem = 0;
};

}  // namespace vocarta::dictionary
