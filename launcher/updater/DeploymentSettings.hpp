// Values fixed when the launcher is built for a deployment: the publisher's key and its site address.
#pragma once

#include "launcher/updater/ManifestSignature.hpp"

#include <optional>
#include <string_view>

namespace zq
{

/// Status text of a launcher built without a publisher key; it names the tool that makes one.
inline constexpr std::string_view kMissingPublisherKeyMessage =
    "This launcher was built without the publisher's key (zq-release makes it).";

/// The publisher key text this build carries (the ZQ_PUBLISHER_KEY build setting, 64 hexadecimal digits);
/// empty when the build has none.
std::string_view builtInPublisherKeyText();

/// The built-in key decoded, or nothing when the build carries no usable key.
std::optional<PublisherKey> builtInPublisherKey();

/// The publisher's web address (the ZQ_SITE_ADDRESS build setting), an http or https URL ending in "/";
/// the base of the web feeds and of the update site.
std::string_view siteAddress();

} // namespace zq
