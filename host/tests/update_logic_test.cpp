#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

#include "plugins/updater/update_logic.hpp"

using namespace zenlark;

namespace {

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int const length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

struct KeyPair {
    std::string public_key; // base64
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

    KeyPair() {
        EVP_PKEY* raw = nullptr;
        auto* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &raw);
        EVP_PKEY_CTX_free(context);
        key.reset(raw);
        std::string bytes(32, '\0');
        std::size_t length = bytes.size();
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char*>(bytes.data()), &length);
        public_key = base64(bytes);
    }

    std::string sign(const std::string& content) const {
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        auto* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size());
        EVP_MD_CTX_free(context);
        return base64(signature);
    }
};

} // namespace

TEST(Updater, FillsTheManifestTemplate) {
    UpdateConfig const config{"https://updates.example.com/", "", "0.1.0", "linux", "x86_64"};
    EXPECT_EQ(manifest_url(config), "https://updates.example.com/manifest/linux/x86_64/0.1.0");
}

TEST(Updater, ComparesVersions) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"0.1.0", "0.1.0", 0},       {"0.2.0", "0.1.0", 1},       {"0.1.0", "0.10.0", -1},
        {"v1.0.0", "0.9.9", 1},      {"1.0.0-beta", "1.0.0", -1}, {"1.0.0", "1.0.0-rc.1", 1},
        {"1.0.0+build", "1.0.0", 0}, {"1.0", "1.0.0", 0},         {"2", "1.9.9", 1},
    };
    for (auto const& c : cases) {
        int const result = compare_versions(c.left, c.right);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left << " vs " << c.right;
    }
}

TEST(Updater, ReadsManifests) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"complete",
         R"({"version":"0.2.0","date":"2026-01-01","body":"notes","url":"https://x/p","signature":"AA=="})",
         true},
        {"without notes", R"({"version":"0.2.0","url":"https://x/p","signature":"AA=="})", true},
        {"no signature", R"({"version":"0.2.0","url":"https://x/p"})", false},
        {"version not text", R"({"version":2,"url":"u","signature":"s"})", false},
        {"not an object", R"(["0.2.0"])", false},
        {"not json", "<html>", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_manifest(c.text).ok(), c.ok) << c.name;
}

TEST(Updater, AcceptsOnlyPackagesSignedWithTheConfiguredKey) {
    KeyPair const release, other;
    std::string const package = "new executable bytes";
    std::string const signature = release.sign(package);
    struct Case {
        const char* name;
        std::string content, signature, key;
        bool ok;
    };
    const Case cases[] = {
        {"genuine", package, signature, release.public_key, true},
        {"tampered package", package + "!", signature, release.public_key, false},
        {"signed by another key", package, other.sign(package), release.public_key, false},
        {"placeholder key", package, signature, "REPLACE-WITH-THE-RELEASE-PUBLIC-KEY", false},
        {"malformed signature", package, "not base64!", release.public_key, false},
        {"empty signature", package, "", release.public_key, false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(verify_signature(c.content, c.signature, c.key).ok(), c.ok) << c.name;
}
