#pragma once
// Keys of values for hash lookups (join equalities, GROUP BY, DISTINCT): two values that the
// expression language calls equal under whole-value comparison give the same bytes. Texts drop
// their trailing blanks; numbers go through Number::Canonical, so 1.50 from N(5,2) and 1.5 from
// N(4,1) meet; each part is tagged and length-prefixed so that keys of several parts never run
// into one another.

#include <string>

#include "engine/value/value.h"

namespace velk::engine::command {

// Appends the key of `v` to `out`. A null appends a null tag and returns false: a join equality
// never holds for it, while GROUP BY puts the nulls together.
bool AppendKey(const Value& v, std::string& out);

}  // namespace velk::engine::command
