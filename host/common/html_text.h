// Text for the self-contained HTML pages the tools write: escaped words, and
// files embedded as base64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// &, <, > and " as entities, so any text of a gauge or a path can stand in
// an element or an attribute.
std::string escapeHtml(const std::string& text);
std::string base64(const std::vector<uint8_t>& bytes);
