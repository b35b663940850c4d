// The byte test that the text sources use to keep UTF-8 characters whole when they cut text. Its name is a common
// one, hence its own namespace; included by the sources of ui/ only.
#pragma once

namespace zq::utf8bytes
{

/// True for the second to fourth bytes of a UTF-8 character.
inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace zq::utf8bytes
