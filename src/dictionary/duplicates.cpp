#include "dictionary/duplicates.h"

#include <vector>

#include "dictionary/collation.h"

namespace vocarta::dictionary {

std::optional<std::string_view> findTextOf(std::string_view entry) {
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return entry.substr(0, eq);
}

std::optional<std::string_view> replacementTextOf(std::string_view entry) {
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return entry.substr(eq + 1);
}

std::string DuplicateRemoval::caption() const {
    return "Удалено " + std::to_string(repeats) + " повторов";
}

namespace {

// Puts `kept` (the list minus some entries, order unchanged) into the block. One pass when
// the order allows it; otherwise entry by entry from the end, which keeps positions valid.
void keepOnly(BlockList& list, const std::vector<bool>& drop, std::vector<std::string> kept) {
    bool sorted = true;
    for (std::size_t k = 1; k < kept.size() && sorted; ++k)
        sorted = collateLess(kept[k - 1], kept[k]);
    if (sorted) {
        list.clear();
        list.mergeSorted(std::move(kept));
        return;
    }
    for (std::size_t p = drop.size(); p-- > 0;)
        if (drop[p]) list.removeAt(p);
}

}  // namespace

DuplicateRemoval removeDuplicates(Dictionary& dict, const std::function<void(int)>& progress) {
    DuplicateRemoval r;
    if (progress) progress(0);
    for (int b = kFirstBlock; b <= kLastBlock; ++b) {
        BlockList& list = dict.block(b);
        const auto& e = list.entries();
        const std::size_t n = e.size();
        // Walking downwards, the part of the list above p is exactly what has been kept so
        // far, so one pass over the untouched entries gives the same result as deleting in
        // place. What is kept always has 3 or more characters, so the short-entry check after
        // a repeat's deletion never fires on the entry that moved down.
        std::vector<bool> drop(n, false);
        std::vector<std::size_t> keptIdx;  // kept positions, from the end down
        for (std::size_t p = n; p-- > 0;) {
            if (!keptIdx.empty() && e[p] == e[keptIdx.back()]) {
                drop[p] = true;
                ++r.repeats;
            } else if (e[p].size() < 3) {
                drop[p] = true;
            } else {
                keptIdx.push_back(p);
            }
            ++r.examined;
            if (progress) progress(r.examined);
        }
        const int deleted = static_cast<int>(n - keptIdx.size());
        r.deleted[b] = deleted;
        if (deleted > 0) {
            std::vector<std::string> kept;
            kept.reserve(keptIdx.size());
            for (std::size_t k = keptIdx.size(); k-- > 0;) kept.push_back(e[keptIdx[k]]);
            keepOnly(list, drop, std::move(kept));
        }
    }
    r.total = dict.totalEntries();
    return r;
}

std::optional<Conflict> findConflict(const Dictionary& dict) {
    for (int b = kFirstBlock; b <= kLastBlock; ++b) {
        const auto& e = dict.block(b).entries();
        for (std::size_t p = e.size(); p-- > 0;) {
            if (p + 1 >= e.size() || e[p].size() < 3) continue;
            auto a = findTextOf(e[p]);
            auto c = findTextOf(e[p + 1]);
            // An entry without "=" has no find text and so never conflicts.
            if (!a || !c) continue;
            if (a->size() >= 3 && *a == *c) return Conflict{b, p};
        }
    }
    return std::nullopt;
}

}  // namespace vocarta::dictionary
