// The desktop's secret service (GNOME Keyring, KeePassXC, ...) through libsecret.
#include <cstdlib>
#include <filesystem>
#include <libsecret/secret.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "plugins/secrets/secret_backend.hpp"

namespace zenlark {

namespace {

// One schema with a single string attribute, "name"; every lookup, store and clear below matches
// on that attribute alone, so a name identifies at most one stored item.
const SecretSchema* schema() {
    static const SecretSchema value = {
        "com.mossgate.zenlark.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &value;
}

// Takes ownership of the GError and frees it on return; a null error still yields a message, so
// callers may pass whatever libsecret left behind.
Error take_error(GError* error, const std::string& what) {
    GlibPtr<GError, g_error_free> const owned(error);
    return Error{what + ": " + (owned ? owned->message : "unknown error")};
}

class LibsecretBackend final : public SecretBackend {
  public:
    // A null value together with a null error means nothing is stored under the name, which is
    // reported as an empty optional rather than as a failure.
    Result<std::optional<std::string>> get(const std::string& name) override {
        GError* error = nullptr;
        gchar* value =
            secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (error)
            return take_error(error, "cannot read secret " + name);
        if (!value)
            return std::optional<std::string>();
        std::optional<std::string> result(value);
        secret_password_free(value); // wipes the copy before freeing it
        return result;
    }

    Result<> set(const std::string& name, const std::string& value) override {
        GError* error = nullptr;
        // The label is what the desktop's keyring manager shows for the item, so it carries the
        // name.
        std::string const label = "Zenlark: " + name;
        if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                        value.c_str(), nullptr, &error, "name", name.c_str(),
                                        nullptr))
            return take_error(error, "cannot store secret " + name);
        return success();
    }

    Result<> remove(const std::string& name) override {
        GError* error = nullptr;
        // Only the GError is checked, so clearing a name that was never stored succeeds.
        secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (error)
            return take_error(error, "cannot delete secret " + name);
        return success();
    }
};

// Without a session bus GDBus would try to autolaunch one through X11, leaving a
// stray dbus-daemon behind; treat that case as "no secret service".
bool session_bus_configured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload keeps a filesystem failure from throwing; it simply counts as no bus
    // socket.
    return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

} // namespace

std::unique_ptr<SecretBackend> connect_system_secret_backend() {
    if (!session_bus_configured())
        return nullptr;
    GError* error = nullptr;
    auto const service = GObjectPtr<SecretService>::adopt(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    // Held only so the error is freed; its message is not reported, since any failure here just
    // means there is no backend.
    GlibPtr<GError, g_error_free> const failure(error);
    if (!service)
        return nullptr;
    // A service can be on the bus yet unable to store (no default collection).
    LibsecretBackend probe;
    // A lookup that finds nothing still succeeds; only an actual error from the service rejects
    // it.
    if (!probe.get("zenlark-availability-probe"))
        return nullptr;
    return std::make_unique<LibsecretBackend>();
}

} // namespace zenlark
