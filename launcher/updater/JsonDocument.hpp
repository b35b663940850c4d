// Reading a whole JSON document strictly; shared by the update files and the launcher's web feeds.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace zq
{

/// The text as one JSON document, without comments and without exceptions: the "discarded" value unless the
/// whole text is a single JSON value. A NUL byte anywhere makes the text invalid; the parser alone takes it
/// for the end of the input and would accept a valid document followed by anything.
nlohmann::json parseJsonDocument(std::string_view text);

} // namespace zq
