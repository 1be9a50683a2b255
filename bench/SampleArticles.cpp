/*
 * Derives each title, body and author from the article's index alone, so the same index yields the
 * same texts in any run. Filling adds the categories first, because the article rows carry the ids
 * that addCategory returned, then inserts the articles in batches with bound values.
 */
#include "SampleArticles.h"

#include <string>

namespace {

constexpr int kCategories = 20;
constexpr int kRowsPerStatement = 100;

const std::string kChinese =
    "春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望山低头思故乡";
const std::string kLatin =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
    "tempor incididunt ut labore et dolore magna aliqua. ";

// count characters of the pattern, starting at a place that depends on i.
std::string cut(const std::string& pattern, int i, int count, bool chinese)
{
    std::string out;
    // Each Chinese character here is three bytes of UTF-8, so stepping by whole characters never
    // splits one. With 39 characters, i = 36 and k = 3 wraps to offset 0.
    const int width = chinese ? 3 : 1;
    const int length = static_cast<int>(pattern.size()) / width;
    for (int k = 0; k < count; ++k)
        out += pattern.substr(static_cast<std::size_t>(((i + k) % length) * width),
                              static_cast<std::size_t>(width));
    return out;
}

bool chinese(int i)
{
    return i % 3 == 0;
}

} // namespace

CString SampleTitle(int i)
{
    // The index at the end keeps titles distinct although the pattern repeats.
    return chinese(i) ? CString(cut(kChinese, i, 14, true) + std::to_string(i))
                      : CString("Article number " + std::to_string(100000 + i));
}

CString SampleBody(int i)
{
    return CString(chinese(i) ? cut(kChinese, i, 200, true) : cut(kLatin, i, 200, false));
}

CString SampleAuthor(int i)
{
    // Multiples of 3 reach only 13 of the 39 starts, so Chinese authors recur, as do the numbered
    // ones.
    return chinese(i) ? CString(cut(kChinese, i * 7, 4, true))
                      : CString("Author " + std::to_string(i % 997));
}

void FillSampleArticles(ScratchDatabase& db, int articles)
{
    std::vector<int> categories;
    for (int c = 0; c < kCategories; ++c)
        categories.push_back(db.addCategory(c % 3 == 0 ? CString("类别" + std::to_string(c))
                                                       : CString("Category " + std::to_string(c))));
    for (int first = 0; first < articles; first += kRowsPerStatement) {
        // The last batch may be shorter: 250 articles go in as 100, 100 and 50.
        const int count = std::min(kRowsPerStatement, articles - first);
        std::string sql = "INSERT INTO Article (Title, Body, Author, CategoryId) VALUES ";
        std::vector<_variant_t> values;
        for (int i = first; i < first + count; ++i) {
            sql += i == first ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            // Four values per row, in the order of the column list, to match the placeholders.
            values.insert(values.end(), {SampleTitle(i), SampleBody(i), SampleAuthor(i),
                                         categories[static_cast<std::size_t>(i % kCategories)]});
        }
        db.execute(sql.c_str(), std::move(values));
    }
}
