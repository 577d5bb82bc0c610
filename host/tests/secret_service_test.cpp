// The libsecret backend against a real secret service: a private session bus and
// gnome-keyring-daemon with a throw-away login keyring.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/posix/posix_child_process.hpp"
#include "plugins/secrets/secret_backend.hpp"

using namespace zenlark;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Accumulates a daemon's stdout so the fixture can read its first line; every other event is
// ignored.
struct Lines {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;

    ChildEvents events() {
        return {[this](const std::string& piece) {
                    std::lock_guard lock(mutex);
                    text += piece;
                    changed.notify_all();
                },
                {},
                {},
                {}};
    }
    // Waits up to 10 s for a newline and then returns what it has, which may be empty; SetUp
    // treats an empty address as a failure.
    std::string first_line() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [this] { return text.find('\n') != std::string::npos; });
        return text.substr(0, text.find('\n'));
    }
};

// Each test gets a fresh temporary HOME with its XDG folders inside it, plus its own dbus-daemon
// and gnome-keyring-daemon. Both daemons are held by the fixture, and TearDown resets them before
// deleting the folder they use.
class SecretService : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zenlark-keyring-XXXXXX").string();
        m_home = mkdtemp(pattern.data());
        fs::create_directories(m_home / "run");
        // The XDG base directory rules require the runtime folder to be owner-only.
        fs::permissions(m_home / "run", fs::perms::owner_all);
        // setenv changes the whole test process, and it runs before either daemon is spawned, so
        // both inherit these paths.
        for (auto const& [name, value] : {std::pair{"HOME", m_home},
                                          {"XDG_DATA_HOME", m_home / "data"},
                                          {"XDG_CONFIG_HOME", m_home / "config"},
                                          {"XDG_RUNTIME_DIR", m_home / "run"}})
            setenv(name, value.c_str(), 1);

        auto bus = PosixChildProcess::spawn(
            {"dbus-daemon", {"--session", "--nofork", "--print-address=1"}, {}, {}},
            m_bus_output.events(), nullptr);
        ASSERT_TRUE(bus.ok()) << bus.error();
        m_bus = std::move(bus).value();
        // --print-address=1 makes the bus write its address as a line to stdout.
        std::string const address = m_bus_output.first_line();
        ASSERT_FALSE(address.empty());
        // Set only once the bus is up, so the keyring daemon and the backend, both started later,
        // use this private bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        auto keyring = PosixChildProcess::spawn(
            {"gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"}, {}, {}},
            m_keyring_output.events(), nullptr);
        ASSERT_TRUE(keyring.ok()) << keyring.error();
        m_keyring = std::move(keyring).value();
        ASSERT_TRUE(m_keyring->write("login-password").ok()); // unlocks (creates) "login"
        // Closing stdin ends the password, which --unlock reads up to end of input.
        m_keyring->close_input();
    }

    void TearDown() override {
        // The keyring goes before the bus it talks to, and both go before the folder they write
        // in.
        m_keyring.reset();
        m_bus.reset();
        fs::remove_all(m_home);
    }

    // The daemon answers on the bus before it has finished creating and
    // unlocking the login keyring behind the "default" alias; on a busy
    // machine a store in between fails, so wait until one goes through.
    std::unique_ptr<SecretBackend> connect() {
        // Retries every 100 ms for up to 10 s, and returns null if no probe set-and-remove
        // succeeds in time.
        auto const deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto backend = connect_system_secret_backend();
                backend && backend->set("readiness-probe", "1").ok() &&
                backend->remove("readiness-probe").ok())
                return backend;
            std::this_thread::sleep_for(100ms);
        }
        return nullptr;
    }

    fs::path m_home;
    Lines m_bus_output, m_keyring_output;
    std::unique_ptr<PosixChildProcess> m_bus, m_keyring;
};

} // namespace

// A get on a missing name must succeed with an empty optional, a second set must overwrite the
// first, and removing one name must leave the other untouched.
TEST_F(SecretService, StoresReadsAndDeletesWithoutClearText) {
    auto backend = connect();
    ASSERT_TRUE(backend) << "no secret service came up";
    std::string const secret = "zk-live-4d1e9c3b7a";

    auto const missing = backend->get("gateway-api-key");
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_FALSE(missing.value().has_value());
    auto const stored = backend->set("gateway-api-key", secret);
    ASSERT_TRUE(stored.ok()) << stored.error();
    ASSERT_TRUE(backend->set("gateway-api-key", secret + "-rotated").ok());
    ASSERT_TRUE(backend->set("other", "second").ok());
    EXPECT_EQ(backend->get("gateway-api-key").value(), secret + "-rotated");
    EXPECT_EQ(backend->get("other").value(), "second");

    // The keyring on disk is encrypted: the value never appears in it.
    std::this_thread::sleep_for(300ms);
    // After a 300 ms pause for the daemon to write its files, every regular file under the
    // temporary HOME is scanned for the secret bytes.
    for (auto const& entry : fs::recursive_directory_iterator(m_home)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str().find(secret), std::string::npos) << entry.path();
    }

    ASSERT_TRUE(backend->remove("gateway-api-key").ok());
    // After removal, get must still succeed and return an empty optional.
    EXPECT_FALSE(backend->get("gateway-api-key").value().has_value());
    EXPECT_EQ(backend->get("other").value(), "second");
}
