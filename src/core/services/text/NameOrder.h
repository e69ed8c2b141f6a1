#pragma once

#include "foundation/Utf16Compare.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// Folds text for matching names: compatibility decomposition (NFKD), combining marks U+0300 to
// U+036F removed, lower case, surrounding white space trimmed. "  Zoë " and "zoe" fold alike.
std::string foldText(std::string_view text);

// Compares names as a reader expects them in a list: in the order of the system's locale,
// ignoring case and accents ("émile" and "Emile" are equal, and both come before "Eve").
class NameCollator
{
public:
    // The system's default locale.
    NameCollator();
    // A named locale such as "en_NZ"; tests use it to be independent of the machine.
    explicit NameCollator(const std::string& locale);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // Negative, zero or positive, like strcmp.
    [[nodiscard]] int compare(std::string_view left, std::string_view right) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Orders people (anything with firstName, lastName and id) by first name, then last name, both
// compared by the collator, then by id in code-unit order, so the order is total.
template <typename Person>
void sortByName(std::vector<Person>& people, const NameCollator& collator)
{
    std::sort(people.begin(), people.end(), [&](const Person& left, const Person& right) {
        if (const int first = collator.compare(left.firstName, right.firstName); first != 0)
            return first < 0;
        if (const int last = collator.compare(left.lastName, right.lastName); last != 0)
            return last < 0;
        return utf16Less(left.id, right.id);
    });
}

} // namespace qv::services
