#pragma once

#include "domain/EnumText.h"

#include <string>
#include <string_view>

namespace qv::domain {

// Gender of players and users.
enum class Gender
{
    FEMALE,
    MALE,
    OTHER,
    UNSPECIFIED
};

template <>
struct EnumNames<Gender>
{
    static constexpr std::array values{
        std::pair{Gender::FEMALE, std::string_view{"FEMALE"}},
        std::pair{Gender::MALE, std::string_view{"MALE"}},
        std::pair{Gender::OTHER, std::string_view{"OTHER"}},
        std::pair{Gender::UNSPECIFIED, std::string_view{"UNSPECIFIED"}},
    };
};

// "Female", "Male", and "Other / not specified" for both OTHER and UNSPECIFIED.
std::string_view genderLabel(Gender gender);

// How a player or user is named everywhere: first name, one blank, last name.
std::string displayName(std::string_view firstName, std::string_view lastName);

} // namespace qv::domain
