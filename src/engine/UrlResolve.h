#pragma once
// Resolving a link's reference against the base URL a page names.

#include <string>
#include <string_view>

// The reference resolved against base by the rules for relative
// references: a reference with a scheme stands alone; else it takes the
// base's scheme, and its authority where it has none, and its path merged
// with the base's where it has neither (a path without a leading '/' goes
// behind the base path's last '/'); the query goes with the path, the
// fragment is the reference's own; dot segments ("." and "..") are removed
// from the path. Both are taken as the page writes them, with no other
// change (no case folding, no escaping).
std::string ResolveUrl(std::string_view base, std::string_view reference);

// A path without its dot segments, as the resolution removes them.
std::string RemoveDotSegments(std::string_view path);
