#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qv::diagnostics {

// Only this many of an event's context fields are ever taken, in catalogue order.
inline constexpr std::size_t kMaxContextFields = 24;

// One catalogued event: the category its records must carry and the only context fields they
// may hold, in order. The catalogue is closed: a record of any other event is dropped, which
// keeps club data (names, PINs, free text) out of the log.
struct CatalogueEntry
{
    std::string_view event;
    std::string_view category;
    std::vector<std::string_view> fields;
};

// Every category a log request may name, in the order the catalogue lists them. "runtime",
// "performance" and "ui" have no events, so their records are always dropped.
std::span<const std::string_view> logCategories();
bool isLogCategory(std::string_view category);

// All catalogued events, in catalogue order.
const std::vector<CatalogueEntry>& eventCatalogue();
// The entry of an event name; nullptr for an event the catalogue does not know.
const CatalogueEntry* findCatalogueEntry(std::string_view event) noexcept;

} // namespace qv::diagnostics
