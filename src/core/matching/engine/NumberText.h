#pragma once

#include <string>

namespace qv::matching {

// A number as messages show it: whole numbers without a decimal point ("4"), others in their
// shortest exact form ("4.5").
std::string formatNumber(double value);

} // namespace qv::matching
