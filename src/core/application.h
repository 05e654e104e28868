/*
 * Holds the program's name and version as compile-time text constants.
 */
#pragma once

namespace zerbavo::application {

inline constexpr const char* name = "zerbavo";
inline constexpr const char* version = "1.7";

}  // namespace zerbavo::application
