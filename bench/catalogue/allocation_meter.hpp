#pragma once
// Counts the bytes live on the heap through operator new, and their peak.
#include <cstddef>

namespace kestrova::bench {

std::size_t live_bytes();
std::size_t peak_bytes();
void reset_peak();  // the peak starts again from what is live now

}  // namespace kestrova::bench
