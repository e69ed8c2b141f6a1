/*
 * Builds the texts that show a person's gender and name.
 */
#include "Person.h"

namespace qv::domain {

std::string_view genderLabel(Gender gender)
{
    switch (gender) {
    case Gender::FEMALE:
        return "Female";
    case Gender::MALE:
        return "Male";
    case Gender::OTHER:
    case Gender::UNSPECIFIED:
        return "Other / not specified";
    }
    return "Other / not specified";
}

// Nothing is trimmed here: an empty first name with "Lee" gives " Lee", with the blank in front.
std::string displayName(std::string_view firstName, std::string_view lastName)
{
    std::string name;
    // Reserves both lengths plus the blank, so the appends need no further allocation.
    name.reserve(firstName.size() + 1 + lastName.size());
    name.append(firstName).append(" ").append(lastName);
    return name;
}

} // namespace qv::domain
