#pragma once

#include <algorithm>

#include "pclrender/page.h"
#include "pclrender/pcl_parser.h"

namespace pclrender {

constexpr double kDotsPerDecipoint = kDotsPerInch / 720;

// The value of a parameter within PCL's range.
inline double clamped(const Parameter& p) { return std::clamp(p.value, -32767.0, 32767.0); }

// The value of a parameter as an integer within PCL's range.
inline int int_value(const Parameter& p) { return static_cast<int>(clamped(p)); }

}  // namespace pclrender
