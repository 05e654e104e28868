/*
 * Picks each platform's reentrant conversion, whose argument orders differ, and zeroes the result
 * on failure.
 */
#include "platform/local_time.h"

namespace zerbavo::platform {

std::tm local_time(std::time_t when) {
    std::tm result{};
#ifdef _WIN32
    if (localtime_s(&result, &when) != 0) result = std::tm{};
#else
    if (localtime_r(&when, &result) == nullptr) result = std::tm{};
#endif
    return result;
}

}  // namespace zerbavo::platform
