#pragma once
// The processes whose parent is a given one, read from /proc.
#include <vector>

namespace vocarta::testing {

std::vector<int> childProcessesOf(int parent);

}  // namespace vocarta::testing
