/*
 * Defines the roles and permissions, the text form of each, and the two lookups between them. The
 * EnumNames specialisations pair every enumerator with its spelling, and roleHolds answers from
 * the same list that permissionsOf returns.
 */
#pragma once

#include "domain/EnumText.h"

#include <span>

namespace qv::domain {

enum class Role
{
    ADMIN,
    OPERATOR
};

// Each value needs its own pair in EnumNames below, so extend both together.
enum class Permission
{
    OPERATE_EVENT,
    MANAGE_ORGANISATION,
    MANAGE_USERS,
    MANAGE_USER_PINS
};

template <>
struct EnumNames<Role>
{
    static constexpr std::array values{
        std::pair{Role::ADMIN, std::string_view{"ADMIN"}},
        std::pair{Role::OPERATOR, std::string_view{"OPERATOR"}},
    };
};

template <>
struct EnumNames<Permission>
{
    static constexpr std::array values{
        std::pair{Permission::OPERATE_EVENT, std::string_view{"OPERATE_EVENT"}},
        std::pair{Permission::MANAGE_ORGANISATION, std::string_view{"MANAGE_ORGANISATION"}},
        std::pair{Permission::MANAGE_USERS, std::string_view{"MANAGE_USERS"}},
        std::pair{Permission::MANAGE_USER_PINS, std::string_view{"MANAGE_USER_PINS"}},
    };
};

// An Operator runs events; an Admin holds every permission.
std::span<const Permission> permissionsOf(Role role);
bool roleHolds(Role role, Permission permission);

} // namespace qv::domain
