/* The reference for the host's start-up benchmark: a bare WebKitGTK window that
 * loads a one-line page from a custom scheme, and accepts a WebDriver session. */
#include <string.h>
#include <webkit2/webkit2.h>

static const char page[] = "<!doctype html><p>Hello from a bare WebKitGTK window.</p>";
static WebKitWebView* view;

/* Answers every request on the bare scheme with the same page, whatever its path. The page is
   static, so the stream borrows it with no free function, and the length excludes the NUL. */
static void serve(WebKitURISchemeRequest* request, gpointer data) {
    (void)data;
    GInputStream* stream = g_memory_input_stream_new_from_data(page, strlen(page), NULL);
    webkit_uri_scheme_request_finish(request, stream, strlen(page), "text/html");
    g_object_unref(stream);
}

/* Gives each automation session that asks for a view the window's existing view, so a WebDriver
   client drives the page already loaded instead of opening a new one. */
static WebKitWebView* hand_over(WebKitAutomationSession* session, gpointer data) {
    (void)session;
    (void)data;
    return view;
}

static void automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                               gpointer data) {
    (void)context;
    (void)data;
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over), NULL);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
    /* Automation sessions start only on a context that allows them; each new session is then wired
       to hand_over. */
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    /* The view is marked as controlled by automation, as WebKit requires of views handed to a
       session. */
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "is-controlled-by-automation", TRUE, NULL));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(view, "bare://page/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
