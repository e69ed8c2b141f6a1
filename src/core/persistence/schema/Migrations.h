#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::persistence::schema {

// One numbered step of the schema: a positive version and the SQL script that takes the
// database from the previous version to this one. Scripts are fixed text; nothing else in the
// system issues DDL.
struct Migration
{
    std::int64_t version = 0;
    std::string_view script;
};

// Every migration, in ascending version order, without gaps.
std::span<const Migration> migrations();

// The version of the last migration: what logs, backups and the integrity check expect.
inline constexpr std::int64_t kCurrentSchemaVersion = 12;

} // namespace qv::persistence::schema
