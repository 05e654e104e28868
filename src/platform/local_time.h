#pragma once
// Thread-safe conversion to the local calendar time.

#include <ctime>

namespace zerbavo::platform {

// The local broken-down time of `when`; all fields zero if the C library cannot convert it.
std::tm local_time(std::time_t when);

}  // namespace zerbavo::platform
