// The median of a benchmark's rounds (the upper middle one for an even
// count), the figure every benchmark here prints.
#pragma once

#include <algorithm>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
