/*
 * Checks an update package against an Ed25519 signature with OpenSSL. Both base64 inputs are
 * decoded and size-checked, the raw key is loaded, and the whole package is verified in one call.
 */
#include <memory>
#include <openssl/evp.h>

#include "plugins/updater/update_logic.hpp"

namespace zenlark {

Result<> verify_signature(std::string_view content, std::string_view signature_base64,
                          std::string_view public_key_base64) {
    auto const key = decode_base64(public_key_base64);
    // 32 bytes is the Ed25519 public key size and 64 bytes the signature size; any other length is
    // refused before OpenSSL is called.
    if (!key || key->size() != 32)
        return Error{"no valid update public key is configured"};
    auto const signature = decode_base64(signature_base64);
    if (!signature || signature->size() != 64)
        return Error{"the update signature is malformed"};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    // Ed25519 takes no digest, so both digest arguments are null and the one-shot EVP_DigestVerify
    // is used. The unique_ptr deleters free the key and context on every return path.
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return Error{"no valid update public key is configured"};
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                         signature->size(), reinterpret_cast<const unsigned char*>(content.data()),
                         content.size()) != 1)
        return Error{"the update package's signature does not match; it was not installed"};
    return success();
}

} // namespace zenlark
