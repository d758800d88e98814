#include "nearest_word.h"

#include <algorithm>

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int wordDistance(const std::string& a, const std::string& b) {
    // Three rows of the table are enough for a swap of neighbours.
    const size_t columns = b.size() + 1;
    std::vector<int> before(columns), previous(columns), row(columns);
    for (size_t j = 0; j < columns; ++j) previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j < columns; ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::string nearestWord(const std::string& word, const std::vector<std::string>& known) {
    const int most = std::min(2, static_cast<int>((word.size() - (word.size() ? 1 : 0)) / 2));
    std::string nearest;
    int best = most + 1;
    for (const std::string& candidate : known) {
        const int distance = wordDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& known) {
    const std::string nearest = nearestWord(word, known);
    return nearest.empty() ? std::string() : "; did you mean `" + nearest + "`?";
}
