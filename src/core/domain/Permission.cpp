/*
 * Turns a role into a fixed list of permissions and answers single-permission questions by
 * searching that list.
 */
#include "Permission.h"

#include <algorithm>

namespace qv::domain {
namespace {

constexpr std::array s_operatorPermissions{Permission::OPERATE_EVENT};
constexpr auto s_adminPermissions = allEnumValues<Permission>();

} // namespace

// The span views arrays with static storage, so it stays valid after the call.
std::span<const Permission> permissionsOf(Role role)
{
    switch (role) {
    case Role::ADMIN:
        return s_adminPermissions;
    case Role::OPERATOR:
        return s_operatorPermissions;
    }
    // Reached only for a value outside the enumeration, which then holds no permission.
    return {};
}

bool roleHolds(Role role, Permission permission)
{
    const auto held = permissionsOf(role);
    return std::find(held.begin(), held.end(), permission) != held.end();
}

} // namespace qv::domain
