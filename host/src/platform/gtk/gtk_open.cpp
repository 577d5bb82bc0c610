/*
 * Asks GIO to launch the default handler for an address and turns a failed launch into an Error,
 * using GLib's message when one is given.
 */
#include "platform/gtk/gtk_open.hpp"

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace zenlark {

Result<> open_with_desktop(const std::string& address) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        GlibPtr<GError, g_error_free> const owned(error);
        std::string message = owned ? owned->message : "no handler for this address";
        return Error{"cannot open " + address + ": " + message};
    }
    return success();
}

} // namespace zenlark
