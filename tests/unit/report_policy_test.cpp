// The report pages' policy: the SHA-256 it allows the page's own script by,
// and what it allows besides.
#include <gtest/gtest.h>

#include <string>

#include "common/html_text.h"
#include "common/sha256.h"

namespace {

std::string hex(const std::array<uint8_t, 32>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) text += std::string{digits[byte >> 4], digits[byte & 15]};
    return text;
}

// The lengths around a block's end decide how the length is padded in: 55
// bytes fit one block, 56 to 63 need a second, 64 fill one exactly.
TEST(Sha256, KnownDigestsAcrossBlockEnds) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& known : cases)
        EXPECT_EQ(hex(sha256(known.message)), known.digest) << known.message.size() << " bytes";
}

TEST(ReportPolicy, AllowsOnlyThePagesOwnScript) {
    const std::string meta = contentSecurityPolicyMeta("document.title = 1;");
    EXPECT_NE(meta.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos)
        << meta;
    EXPECT_NE(meta.find("script-src 'sha256-b9HtH2gd9MVkIvI/rdk6j6qa034Lrp+zsPS6oNA07JM='"), std::string::npos) << meta;
    for (const char* allowed : {"img-src data:", "media-src data:", "base-uri 'none'", "form-action 'none'"})
        EXPECT_NE(meta.find(allowed), std::string::npos) << allowed << " in " << meta;
    for (const char* never : {"unsafe-eval", "http:", "https:", "*"})
        EXPECT_EQ(meta.find(never), std::string::npos) << never << " in " << meta;

    const std::string noScript = contentSecurityPolicyMeta(std::string());
    EXPECT_EQ(noScript.find("script-src"), std::string::npos) << "default-src 'none' then refuses every script: " << noScript;
}

}  // namespace
