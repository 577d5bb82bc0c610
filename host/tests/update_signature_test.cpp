/*
 * Checks verify_signature against real Ed25519 keys made with OpenSSL. A package signed by one
 * fresh key pair must verify only with that pair's base64 public key. Tampered content, another
 * key's signature, a text that is no key, a malformed signature or an empty one must each be
 * refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

#include "plugins/updater/update_logic.hpp"

using namespace zenlark;

namespace {

std::string base64(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters per three input bytes, rounded up, plus a terminating
    // NUL. For the 20-byte package that is 28 characters in a 29-byte buffer, and the resize drops
    // the NUL.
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
        // An Ed25519 raw public key is 32 bytes; it is encoded in base64, the form
        // verify_signature takes the key in.
        std::string bytes(32, '\0');
        std::size_t length = bytes.size();
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char*>(bytes.data()), &length);
        public_key = base64(bytes);
    }

    std::string sign(const std::string& content) const {
        // Ed25519 signatures are 64 bytes, and the key signs the whole message in one call, which
        // is why no digest is passed to the init.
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
