// Every value the data formats and the protocol leave to us, in one place: readers, writers of the test kit,
// the cipher and the test servers all take them from here. One documented line each.
#pragma once

#include <array>
#include <cstdint>

namespace zq::constants
{

// >>data-unscrambling
// (added with the data-file unscramblers)

// >>checksums
// (added with the table readers)

// >>client-information
// (added with the client-information reader)

// >>packet-cipher
// (added with the packet transforms)

// >>machine-identifier
// (added with the machine identifier)

} // namespace zq::constants
