// Text for the self-contained HTML pages the tools write: escaped words, and
// files embedded as base64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What cannot be seen as visibleText shows it, and &, <, > and " as entities,
// so any text of a gauge or a path can stand in an element or an attribute.
std::string escapeHtml(const std::string& text);
std::string base64(const std::vector<uint8_t>& bytes);

// The <meta> that holds a report page to itself: nothing from any origin, no
// script but `script` (the page's own, allowed by its SHA-256; none when
// empty), styles and pictures and sound only from the page. A text that
// slipped past the escaping still could not run.
std::string contentSecurityPolicyMeta(const std::string& script);
