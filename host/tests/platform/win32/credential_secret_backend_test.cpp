/*
 * Round-trips secrets through the system secret backend on Windows. Each name is set twice, so the
 * second set must overwrite the first, and is then read back; names and values include non-ASCII
 * text, an empty value and an embedded NUL. One entry is read directly through the Credential
 * Manager API to check its target name, then each entry is removed, and removing it a second time
 * must still succeed.
 */
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include "plugins/secrets/secret_backend.hpp"

using namespace zenlark;

TEST(CredentialSecretBackend, SetGetRemoveRoundTrip) {
    auto backend = connect_system_secret_backend();
    ASSERT_TRUE(backend);
    struct Case {
        const char* name;
        std::string value;
    };
    // The explicit length of 10 keeps the NUL byte; building from the literal alone would stop the
    // string at it.
    const Case cases[] = {
        {"api-key", "sk-test-123"},
        {"connections/ünïcode ✓", "välue with spaces ✓ 日本"},
        {"empty", ""},
        {"binary", std::string("nul\0inside", 10)},
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(backend->set(c.name, "first").ok()) << c.name;
        ASSERT_TRUE(backend->set(c.name, c.value).ok()) << c.name;
        auto const read = backend->get(c.name);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), std::optional(c.value)) << c.name;
    }

    // Stored under "Zenlark/", where a user finds them in the Credential Manager.
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(L"Zenlark/api-key", CRED_TYPE_GENERIC, 0, &credential));
    // CredReadW allocates the credential, which must be released with CredFree.
    CredFree(credential);

    for (auto const& c : cases) {
        ASSERT_TRUE(backend->remove(c.name).ok()) << c.name;
        auto const read = backend->get(c.name);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value(), std::nullopt) << c.name;
        EXPECT_TRUE(backend->remove(c.name).ok()) << "removing twice: " << c.name;
    }
}
