/*
 * Keeps named secrets in the Windows Credential Manager as generic credentials. Each name maps to
 * the target "Zenlark/<name>" in UTF-16, and the value is stored as raw bytes. A missing secret
 * reads as an empty optional, and removing a missing secret still succeeds. Other Win32 failures
 * become Errors that carry the system's text for GetLastError.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include "platform/win32/utf16.hpp"
#include "plugins/secrets/secret_backend.hpp"

namespace zenlark {

namespace {

// Generic credentials of the signed-in user, named "Zenlark/<name>" so they
// are easy to find (and remove) in the Credential Manager. The value is kept as
// its UTF-8 bytes.
class CredentialSecretBackend final : public SecretBackend {
  public:
    Result<std::optional<std::string>> get(const std::string& name) override {
        auto const target = target_name(name);
        PCREDENTIALW credential = nullptr;
        // ERROR_NOT_FOUND is the one failure that means "no such secret" rather than an error.
        if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            if (GetLastError() == ERROR_NOT_FOUND)
                return std::optional<std::string>();
            return failure("cannot read the secret " + name);
        }
        std::string value(reinterpret_cast<const char*>(credential->CredentialBlob),
                          credential->CredentialBlobSize);
        // The system's copy of the blob is wiped before it is freed, so only the returned string
        // still holds the secret.
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
        return std::optional(std::move(value));
    }

    Result<> set(const std::string& name, const std::string& value) override {
        // This check comes before the size is cut to a DWORD, so an oversized value is refused
        // instead of stored truncated.
        if (value.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE)
            return Error{"the secret " + name + " is longer than the Credential Manager keeps"};
        auto target = target_name(name);
        std::wstring user = L"Zenlark";
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = user.data();
        // This makes the credential persist beyond the current logon session on this machine.
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        credential.CredentialBlobSize = static_cast<DWORD>(value.size());
        credential.CredentialBlob =
            reinterpret_cast<LPBYTE>(const_cast<char*>(value.data())); // read only
        if (!CredWriteW(&credential, 0))
            return failure("cannot store the secret " + name);
        return success();
    }

    Result<> remove(const std::string& name) override {
        auto const target = target_name(name);
        // Deleting something already absent counts as success, so remove can be repeated safely.
        if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
            return failure("cannot remove the secret " + name);
        return success();
    }

  private:
    static std::wstring target_name(const std::string& name) { return to_utf16("Zenlark/" + name); }
    // GetLastError is read here, so this must be called before any other Win32 call can overwrite
    // the code.
    static Error failure(const std::string& what) {
        return Error{what + ": " + win32_error_text(GetLastError())};
    }
};

} // namespace

std::unique_ptr<SecretBackend> connect_system_secret_backend() {
    return std::make_unique<CredentialSecretBackend>();
}

} // namespace zenlark
