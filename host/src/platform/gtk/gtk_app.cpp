#include "platform/gtk/gtk_app.hpp"

#include <gtk/gtk.h>
#include <stdexcept>
#include <webkit2/webkit2.h>

#include "bridge/router.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_exit.hpp"
#include "platform/gtk/gtk_main_thread.hpp"
#include "platform/gtk/gtk_open.hpp"
#include "platform/gtk/gtk_webviews.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace zenlark {

namespace {

class GtkAppControl final : public AppControl {
  public:
    explicit GtkAppControl(GtkExitSequence& exit) : m_exit(exit) {}

    void exit(int code) override { m_exit.begin(code, AfterExit::Quit); }
    void restart() override { m_exit.begin(0, AfterExit::Restart); }
    Result<> open_external(const std::string& address) override {
        return open_with_desktop(address);
    }

  private:
    GtkExitSequence& m_exit;
};

struct AutomationTarget {
    WebKitWebView* view = nullptr;
    const AppIdentity* identity = nullptr;
};

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<AutomationTarget*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* target = static_cast<AutomationTarget*>(data);
    GlibPtr<WebKitApplicationInfo, webkit_application_info_unref> const info(
        webkit_application_info_new());
    webkit_application_info_set_name(info.get(),
                                     std::string(target->identity->product_name).c_str());
    webkit_application_info_set_version(info.get(), 0, 1, 0);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// With no session bus configured (a bare X server, as under Xvfb), GLib would
// autolaunch one through dbus-launch for GTK's and WebKit's accessibility
// bridges, and that daemon (plus an at-spi bus) outlives the host. An empty
// address makes GLib's connections fail quietly instead; the accessibility
// bridge's own D-Bus library reads empty as unset and would still launch
// one, so it is switched off (with no bus there is nothing for it to reach).
void avoid_session_bus_autolaunch() {
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address)
        return;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime) {
        GlibPtr<gchar, g_free> const socket(g_build_filename(runtime, "bus", nullptr));
        if (g_file_test(socket.get(), G_FILE_TEST_EXISTS))
            return;
    }
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
}

// Without a GPU (a virtual X server, a VM) WebKit's compositing mode paints a blank
// window; software rendering without it works everywhere.
void prefer_software_rendering_without_gpu() {
    if (!g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") &&
        !g_file_test("/dev/dri", G_FILE_TEST_IS_DIR))
        g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", TRUE);
}

struct WindowLife {
    bool alive = true;
};

void on_window_destroyed(GtkWidget*, gpointer data) {
    static_cast<WindowLife*>(data)->alive = false;
    gtk_main_quit();
}

} // namespace

RunOutcome run_gtk_host(const Context& context, std::vector<std::unique_ptr<Plugin>>& plugins,
                        int& argc, char**& argv) {
    avoid_session_bus_autolaunch();
    prefer_software_rendering_without_gpu();
    if (!gtk_init_check(&argc, &argv))
        throw std::runtime_error("cannot open a display");

    RunOutcome outcome;
    GtkMainThread main_thread;
    Router router(context.permissions, context.trusted_origin);

    auto const web_context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
    if (!web_context)
        throw std::runtime_error("cannot create the web context");
    AutomationTarget automation{nullptr, &context.identity};
    if (context.options.automation) {
        webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
        g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         &automation);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* layer = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);

    GtkWindowControl window_control(GTK_WINDOW(window), context.window);
    GtkWebviews webviews(context, main_thread, router, web_context.get(), GTK_FIXED(layer));
    GtkExitSequence exit(GTK_WINDOW(window), webviews, outcome);
    GtkAppControl app(exit);
    HostServices services{
        context,
        router,
        main_thread,
        window_control,
        webviews,
        app,
        [&webviews](std::string script) { webviews.add_init_script(std::move(script)); }};
    for (auto& plugin : plugins)
        plugin->attach(services);

    WebKitWebView* main_view = webviews.create_main();
    if (!main_view)
        throw std::runtime_error("cannot create the web view");
    automation.view = main_view;
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(main_view));
    window_control.track_pointer(GTK_WIDGET(main_view));
    WindowLife life;
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), &life);

    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();

    // Children and worker threads end before the web views they report to.
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        (*it)->shutdown();
    if (life.alive) {
        g_signal_handlers_disconnect_by_data(window, &life);
        gtk_widget_destroy(window);
    }
    return outcome;
}

} // namespace zenlark
