/*
 * Seals and opens short secrets with AES-256-GCM and returns them as base64 text. seal draws a
 * fresh 12-byte nonce, feeds the context as associated data before the plaintext, and lays out
 * nonce, cipher text and 16-byte tag back to back. unseal takes that layout apart, feeds the same
 * context, sets the expected tag, and lets the final decrypt step decide. Any mismatch there
 * yields nothing instead of an exception. Both go through start, which throws when the key length
 * is wrong.
 */
#include "util/secret_box.hpp"

#include "util/base64.hpp"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace zenlark::util {

namespace {
constexpr size_t nonce_bytes = 12;
constexpr size_t tag_bytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Throws logic_error for a key of the wrong size even inside unseal, so callers must pass
// secret_key_bytes bytes.
CipherContext start(std::string_view key, std::string_view nonce, bool encrypt) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || key.size() != secret_key_bytes ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(nonce.data()),
                          encrypt ? 1 : 0) != 1)
        throw std::logic_error("AES-256-GCM is unavailable or the key has the wrong size");
    return ctx;
}

// A null output buffer makes EVP_CipherUpdate take the data as associated data: it is
// authenticated but not encrypted. It must come before any plaintext or cipher text update.
bool add_context(EVP_CIPHER_CTX* ctx, std::string_view context) {
    int ignored = 0;
    return EVP_CipherUpdate(ctx, nullptr, &ignored,
                            reinterpret_cast<const unsigned char*>(context.data()),
                            static_cast<int>(context.size())) == 1;
}
} // namespace

std::string seal(std::string_view key, std::string_view plain, std::string_view context) {
    // GCM keeps the length of the plaintext. For example, a 5-byte secret gives 12 + 5 + 16 = 33
    // bytes, which is 44 base64 characters.
    std::string out(nonce_bytes + plain.size() + tag_bytes, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(bytes, static_cast<int>(nonce_bytes)) != 1)
        throw std::runtime_error("no random bytes for a nonce");
    auto ctx = start(key, std::string_view(out.data(), nonce_bytes), true);
    int written = 0;
    int finished = 0;
    // GCM's final step adds no bytes, so written equals plain.size(). The tag is written right
    // after the cipher text, at offset nonce_bytes + plain.size().
    if (!add_context(ctx.get(), context) ||
        EVP_EncryptUpdate(ctx.get(), bytes + nonce_bytes, &written,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes + nonce_bytes + written, &finished) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_bytes),
                            bytes + nonce_bytes + plain.size()) != 1)
        throw std::runtime_error("AES-256-GCM encryption failed");
    return base64_encode(out);
}

std::optional<std::string> unseal(std::string_view key, std::string_view sealed,
                                  std::string_view context) {
    auto raw = base64_decode(sealed);
    // Anything shorter than nonce plus tag (28 bytes) cannot have been sealed here and is refused
    // before the cipher starts.
    if (!raw || raw->size() < nonce_bytes + tag_bytes)
        return std::nullopt;
    size_t length = raw->size() - nonce_bytes - tag_bytes;
    auto* bytes = reinterpret_cast<unsigned char*>(raw->data());
    auto ctx = start(key, std::string_view(raw->data(), nonce_bytes), false);
    std::string plain(length, '\0');
    int written = 0;
    int finished = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which fails when the tag, key, nonce or
    // context does not match. Bytes already decrypted into plain are then discarded with it.
    if (!add_context(ctx.get(), context) ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          bytes + nonce_bytes, static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_bytes),
                            bytes + nonce_bytes + length) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written,
                            &finished) != 1)
        return std::nullopt;
    return plain;
}

} // namespace zenlark::util
