/*
 * Compares text without regard to case, and splits and joins lists of strings, one byte at a time
 * and with no state between calls.
 */
#include "composition/text_match.h"

#include <algorithm>
#include <cctype>

namespace vshot {
namespace {

// tolower is undefined for negative values other than EOF; the cast keeps bytes above 127 valid
// where char is signed.
char lowerChar(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string lowered(std::string text) {
    for (char& c : text) c = lowerChar(c);
    return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

// One row of the distance table is reused: before step i, row[j] is the cost of turning the first
// i-1 characters of a into the first j of b. From "ab" to "b" the row goes 0 1, then 1 1, then 2
// 1, so the distance is 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column needs it as its diagonal.
            const size_t up = row[j];
            const bool same = lowerChar(a[i - 1]) == lowerChar(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace vshot
