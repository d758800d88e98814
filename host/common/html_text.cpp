#include "html_text.h"

#include "sha256.h"
#include "text_lines.h"

std::string escapeHtml(const std::string& text) {
    std::string out;
    // What cannot be seen is shown as every output shows it, then escaped.
    for (char c : visibleText(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

std::string contentSecurityPolicyMeta(const std::string& script) {
    std::string policy = "default-src 'none'; ";
    if (!script.empty()) {
        const std::array<uint8_t, 32> digest = sha256(script);
        policy += "script-src 'sha256-" + base64(std::vector<uint8_t>(digest.begin(), digest.end())) + "'; ";
    }
    // Inline styles: the page's own sheet and the colour swatches' style attributes.
    policy += "style-src 'unsafe-inline'; img-src data:; media-src data:; base-uri 'none'; form-action 'none'";
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">";
}
