#pragma once
// Counts the bytes live on the heap through operator new, and their peak, while on.
#include <cstddef>

namespace kestrova::bench {

std::size_t live_bytes();
std::size_t peak_bytes();
void reset_peak();  // the peak starts again from what is live now
// Counting is off until turned on, and the counts mean something only as differences
// taken while it is on.
void meter(bool on);

}  // namespace kestrova::bench
