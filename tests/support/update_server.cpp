/*
 * Computes download bodies from their offsets alone, so the same size gives the same bytes.
 */
#include "support/update_server.h"

namespace zerbavo::test {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term breaks the repeat at 256 bytes: offset 0 holds 0, offset 256 holds 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace zerbavo::test
