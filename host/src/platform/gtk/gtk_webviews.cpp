#include "platform/gtk/gtk_webviews.hpp"

#include <algorithm>
#include <libsoup/soup.h>
#include <stdexcept>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_open.hpp"

namespace zenlark {

using nlohmann::json;

// Bridge arguments are small JSON documents; anything near this is a runaway page.
constexpr std::size_t max_request_body = 64 * 1024 * 1024;

// The scheme handler gets this object as user data with no destroy notify, so the object must
// outlive every request the context can route to it.
GtkWebviews::GtkWebviews(const Context& context, MainThread& main_thread, Router& router,
                         WebKitWebContext* web_context, GtkFixed* layer)
    : m_context(context), m_main_thread(main_thread), m_router(router), m_web_context(web_context),
      m_layer(layer) {
    webkit_web_context_register_uri_scheme(web_context, "zenlark", on_scheme_request, this,
                                           nullptr);
    auto* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "zenlark");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zenlark");
}

// Attached to the document view; returning null from "create" tells WebKit that no view was made,
// so nothing opens in-app.
static GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr; // target="_blank" links go to the system browser instead
}

static Result<> web_address(const std::string& url) {
    GlibPtr<GUri, g_uri_unref> const parsed(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed)
        return Error{"not a valid address: " + url};
    std::string const scheme = g_uri_get_scheme(parsed.get());
    if (scheme != "http" && scheme != "https")
        return Error{"a web view can only show http and https pages, not " + url};
    return success();
}

// A request without a URI yields an empty string, so callers always have a string to parse.
static std::string requested_uri(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

// A remote page's target="_blank" links and window.open land here: a second
// in-app window would be a page the document cannot place or close, so the
// address goes to the desktop's browser, and only when it is a web address.
static GtkWidget* open_new_window_outside(WebKitWebView*, WebKitNavigationAction* action,
                                          gpointer) {
    std::string const uri = requested_uri(action);
    // Anything that fails the check is dropped without telling the page.
    if (web_address(uri))
        (void)open_with_desktop(uri); // nothing to tell the page either way
    // Null means no in-app view was created for the request.
    return nullptr;
}

// Our scheme serves the document and the bridge endpoint; a remote page must
// not turn its own view (labelled like one of ours) into our document.
static gboolean keep_child_off_our_scheme(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer) {
    // Only navigation actions are judged; FALSE leaves responses and new-window decisions to
    // WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The scheme comes back newly allocated and is freed by the GlibPtr; null, for an address
    // without a scheme, lets the navigation go ahead.
    GlibPtr<char, g_free> const scheme(g_uri_parse_scheme(requested_uri(action).c_str()));
    if (!scheme || std::string_view(scheme.get()) != "zenlark")
        return FALSE;
    // Ignoring the decision and returning TRUE marks it handled, so the navigation to zenlark:
    // never starts.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Every view shares the one web context and so the zenlark scheme registered on it. Developer
// extras are on only when a development URL is set, and toggle_devtools later checks that setting.
WebKitWebView* GtkWebviews::new_view(WebKitUserContentManager* scripts, bool automated) {
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context, "user-content-manager",
                     scripts, "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view),
                                                !m_context.options.dev_url.empty());
    return view;
}

WebKitWebView* GtkWebviews::make_document_view(bool automated) {
    auto const scripts =
        GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // The init object becomes a const declared ahead of the bridge script, so the bridge and any
    // added scripts can read the label and the Gateway address before the page's own scripts run.
    json const init = {{"label", "main"},
                       {"defaults", {{"gatewayUrl", m_context.options.gateway_url}}}};
    std::string source = "const __zenlarkInit = " + init.dump() + ";\n";
    source += m_context.bridge_script;
    // Only scripts added before this call are included, which is why create_main must follow every
    // add_init_script.
    for (auto const& script : m_init_scripts)
        source += "\n" + script;
    // Injected at document start into the top frame only, so frames inside the document get none
    // of it.
    GlibPtr<WebKitUserScript, webkit_user_script_unref> const user_script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(scripts.get(), user_script.get());

    WebKitWebView* view = new_view(scripts.get(), automated);
    // Clipboard access from script is granted to the document view only, never to child views.
    webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view), TRUE);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
    return view;
}

// Child views show remote pages: none of our scripts (so no bridge object, no
// Gateway address, no link script); the bridge endpoint's origin check would
// refuse such a page anyway and stays the real gate.
WebKitWebView* GtkWebviews::make_child_view() {
    auto const scripts =
        GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Child views are never marked as automated, whatever the run's automation option says.
    WebKitWebView* view = new_view(scripts.get(), false);
    g_signal_connect(view, "create", G_CALLBACK(open_new_window_outside), nullptr);
    // Each child view refuses navigation into the zenlark scheme through the policy hook above.
    g_signal_connect(view, "decide-policy", G_CALLBACK(keep_child_off_our_scheme), nullptr);
    return view;
}

WebKitWebView* GtkWebviews::create_main() {
    // The automation option applies only here, to the document view.
    WebKitWebView* view = make_document_view(m_context.options.automation);
    // "main" gets a default position and size. set_position and set_size refuse "main", so these
    // values never change.
    m_views.push_back(View{"main", view, {}, {}});
    webkit_web_view_load_uri(view, m_context.start_url.c_str());
    return view;
}

// Linear search in which the first matching label wins; create keeps child labels unique and
// refuses "main".
GtkWebviews::View* GtkWebviews::find(const std::string& label) {
    auto it = std::find_if(m_views.begin(), m_views.end(),
                           [&label](const View& view) { return view.label == label; });
    // The pointer points into m_views, so a later push_back or erase can invalidate it; callers
    // use it at once.
    return it == m_views.end() ? nullptr : &*it;
}

const GtkWebviews::View* GtkWebviews::find(const std::string& label) const {
    // Shares the non-const search; the result goes back out as const, so nothing is modified.
    return const_cast<GtkWebviews*>(this)->find(label);
}

// Maps a WebKit view back to its label. A view that is not listed, for example one already closed,
// gives an empty label, which serve_bridge passes on as the sender.
std::string GtkWebviews::label_of(WebKitWebView* view) const {
    for (auto const& entry : m_views) {
        if (entry.view == view)
            return entry.label;
    }
    return {};
}

Result<> GtkWebviews::create(const WebviewSpec& spec) {
    // An empty label and "main" are rejected before any widget is made, so a failed call leaves no
    // trace.
    if (spec.label.empty() || spec.label == "main")
        return Error{"invalid web view label \"" + spec.label + "\""};
    if (find(spec.label))
        return Error{"a web view labelled \"" + spec.label + "\" already exists"};
    // Returns the parse or scheme error unchanged as this call's failure.
    if (auto url = web_address(spec.url); !url)
        return url;
    WebKitWebView* view = make_child_view();
    // Logical sizes and positions are truncated to whole GTK pixels, e.g. a width of 320.9
    // requests 320.
    gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(spec.size.width),
                                static_cast<int>(spec.size.height));
    gtk_fixed_put(m_layer, GTK_WIDGET(view), static_cast<int>(spec.position.x),
                  static_cast<int>(spec.position.y));
    gtk_widget_show(GTK_WIDGET(view));
    // The stored position is what position() reports later; size() instead reads the live
    // allocation.
    m_views.push_back(View{spec.label, view, spec.position, spec.size});
    webkit_web_view_load_uri(view, spec.url.c_str());
    return success();
}

static Error no_such_view(const std::string& label) {
    return Error{"web view not found: " + label};
}

Result<> GtkWebviews::set_position(const std::string& label, Point logical) {
    View* view = find(label);
    // "main" exists but is reported as not found, so the document view cannot be moved through
    // this interface.
    if (!view || label == "main")
        return no_such_view(label);
    view->position = logical;
    gtk_fixed_move(m_layer, GTK_WIDGET(view->view), static_cast<int>(logical.x),
                   static_cast<int>(logical.y));
    return success();
}

Result<> GtkWebviews::set_size(const std::string& label, Extent logical) {
    View* view = find(label);
    // The same refusal applies to resizing "main".
    if (!view || label == "main")
        return no_such_view(label);
    view->size = logical;
    gtk_widget_set_size_request(GTK_WIDGET(view->view), static_cast<int>(logical.width),
                                static_cast<int>(logical.height));
    return success();
}

Result<> GtkWebviews::close(const std::string& label) {
    auto it = std::find_if(m_views.begin(), m_views.end(),
                           [&label](const View& view) { return view.label == label; });
    if (it == m_views.end() || label == "main")
        return no_such_view(label);
    // Destroying the widget takes it off the layer before its entry is erased; channels still
    // aimed at the label then find nothing in deliver.
    gtk_widget_destroy(GTK_WIDGET(it->view));
    // Erasing frees the label, so a later create may reuse it.
    m_views.erase(it);
    return success();
}

Result<> GtkWebviews::focus(const std::string& label) {
    View* view = find(label);
    // Unlike set_position, set_size and close, focus also accepts "main".
    if (!view)
        return no_such_view(label);
    gtk_widget_grab_focus(GTK_WIDGET(view->view));
    return success();
}

Result<Point> GtkWebviews::position(const std::string& label) const {
    const View* view = find(label);
    if (!view)
        return no_such_view(label);
    // Returns the last stored logical position, not one read back from the widget.
    return view->position;
}

Result<Extent> GtkWebviews::size(const std::string& label) const {
    const View* view = find(label);
    if (!view)
        return no_such_view(label);
    // Reports the size GTK actually allocated, which can differ from the size request stored in
    // the entry.
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view->view), &allocation);
    return Extent{static_cast<double>(allocation.width), static_cast<double>(allocation.height)};
}

std::vector<std::string> GtkWebviews::labels() const {
    // Labels follow creation order.
    std::vector<std::string> all;
    for (auto const& view : m_views)
        all.push_back(view.label);
    return all;
}

Result<> GtkWebviews::toggle_devtools(const std::string& label) {
    View* view = find(label);
    if (!view)
        return no_such_view(label);
    // The setting was fixed in new_view, so only a development run can open an inspector.
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view->view)))
        return Error{"developer tools are only available in a development run"};
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view->view);
    // The inspector counts as open when it is attached or has a web view of its own; then it
    // closes, otherwise it opens, so repeated calls alternate.
    if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
        webkit_web_inspector_close(inspector);
    else
        webkit_web_inspector_show(inspector);
    return success();
}

namespace {

// What runs once a script has run in the document, failed or not (its value is not wanted).
using AfterScript = std::function<void()>;

// Completion callback templated on the matching _finish function. It takes back the heap
// AfterScript, finishes the call so the returned value and any error are freed, and then runs the
// continuation whether the script succeeded or not.
template <auto finish_script>
void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
    // Owning the continuation here deletes it after it runs, which balances the new in
    // emit_to_main.
    std::unique_ptr<AfterScript> const after(static_cast<AfterScript*>(data));
    GError* error = nullptr;
    auto const value =
        GObjectPtr<JSCValue>::adopt(finish_script(WEBKIT_WEB_VIEW(view), result, &error));
    GlibPtr<GError, g_error_free> const failure(error);
    (*after)();
}

} // namespace

// Runs on the main thread through the channel's post and looks the view up again, because it may
// have closed since the message was sent.
void GtkWebviews::deliver(const std::string& label, std::uint64_t channel, const json& envelope) {
    View* view = find(label);
    if (!view)
        return; // the web view closed; its channels die with it
    // The && guard makes the script do nothing in a page without the bridge object. For example
    // channel 7 with {"a":1} becomes
    // `window.__ZENLARK_BRIDGE__&&window.__ZENLARK_BRIDGE__.__deliver(7,{"a":1})`.
    std::string const script = "window.__ZENLARK_BRIDGE__&&window.__ZENLARK_BRIDGE__.__deliver(" +
                               std::to_string(channel) + "," + envelope.dump() + ")";
    // Fire and forget: no cancellable and no callback, so the outcome is never observed.
    webkit_web_view_evaluate_javascript(view->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkWebviews::emit_to_main(std::string_view event, const json& payload,
                               std::function<void()> done) {
    // An event missing from the declared permissions is a programming error and throws before
    // anything reaches the page.
    if (!m_context.permissions.events.contains(event))
        throw std::logic_error("undeclared host event " + std::string(event));
    WebKitWebView* view = main_view();
    // Without a document view the continuation runs at once, synchronously, so callers never wait
    // forever.
    if (!view) {
        done();
        return;
    }
    // json(event).dump() quotes and escapes the name. For event "ready" with payload {} the body
    // is `return await window.__ZENLARK_BRIDGE__?.__emit("ready",{});`, and awaiting it makes
    // completion wait for the listeners' promise.
    std::string const body = "return await window.__ZENLARK_BRIDGE__?.__emit(" +
                             json(event).dump() + "," + payload.dump() + ");";
    // Ownership of the heap continuation passes to on_script_done, which frees it.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        on_script_done<webkit_web_view_call_async_javascript_function_finish>,
        new AfterScript(std::move(done)));
}

// Every scheme reply goes through here: a copy of the body as a memory stream, a status, a content
// type and headers.
static void finish(WebKitURISchemeRequest* request, int status, const std::string& mime_type,
                   std::string body, const std::string& allow_origin = {}) {
    // g_bytes_new copies the body, so the string can go away once this returns.
    GlibPtr<GBytes, g_bytes_unref> const bytes(g_bytes_new(body.data(), body.size()));
    auto const stream =
        GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto const response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    // A null reason phrase leaves the status text for WebKit to fill in.
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), mime_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The CORS headers are sent only for the trusted origin; without them a cross-origin page
    // cannot read the reply.
    if (!allow_origin.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
    }
    // no-store goes on every reply, including assets and errors.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void GtkWebviews::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    constexpr std::string_view prefix = "zenlark://";
    if (!uri.starts_with(prefix)) {
        // An address without the exact lower-case prefix gets 404.
        finish(request, 404, "text/plain", "Not Found");
        return;
    }
    uri.remove_prefix(prefix.size());
    auto const slash = uri.find('/');
    std::string_view const host = uri.substr(0, slash);
    std::string_view const path = slash == std::string_view::npos ? "/" : uri.substr(slash);
    auto* webviews = static_cast<GtkWebviews*>(self);
    if (host == "app")
        webviews->serve_document(request, path);
    else if (host == "ipc")
        webviews->serve_bridge(request, path);
    else
        finish(request, 404, "text/plain", "Not Found");
}

// Passes the asset server's status, MIME type and body through unchanged.
void GtkWebviews::serve_document(WebKitURISchemeRequest* request, std::string_view path) {
    auto response = m_context.assets.serve(path);
    finish(request, response.status, response.mime_type, std::move(response.body));
}

// Reads the body synchronously in 16 KiB chunks. No body stream gives an empty body. The size test
// comes after each append, so the text can pass 64 MiB by up to one chunk before it is refused.
static Result<std::string> read_body(WebKitURISchemeRequest* request) {
    auto const stream =
        GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    std::string body;
    if (!stream)
        return body;
    char buffer[16384];
    for (;;) {
        gssize const count =
            g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
        // A count of zero (end of stream) or below ends the loop and keeps what was read.
        if (count <= 0)
            break;
        body.append(buffer, static_cast<std::size_t>(count));
        if (body.size() > max_request_body)
            return Error{"request too large"};
    }
    return body;
}

void GtkWebviews::serve_bridge(WebKitURISchemeRequest* request, std::string_view path) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    // The sender label comes from the requesting view and is empty for a view not in the list; the
    // origin is empty when no Origin header was sent.
    Sender sender{label_of(webkit_uri_scheme_request_get_web_view(request)),
                  origin_header ? origin_header : ""};
    // Only our own document may read the answers.
    std::string const allow_origin =
        sender.origin == m_context.trusted_origin ? m_context.trusted_origin : std::string();
    std::string const method = webkit_uri_scheme_request_get_http_method(request);
    // Preflight requests are answered 204 with the same CORS decision and never reach the Router.
    if (method == "OPTIONS") {
        finish(request, 204, "text/plain", "", allow_origin);
        return;
    }
    if (method != "POST") {
        finish(request, 405, "text/plain", "bridge requests are POSTs", allow_origin);
        return;
    }
    // The command is the path without its leading slash, percent-decoded. "/window%20close"
    // becomes "window close", and "/" becomes "". An escape GLib cannot decode gives null, which
    // becomes an empty command.
    GlibPtr<gchar, g_free> const command(
        g_uri_unescape_string(std::string(path.substr(1)).c_str(), nullptr));
    // Arguments default to an empty object; open_channel is filled in below.
    Request bridge_request{command ? command.get() : "", json::object(), sender, nullptr};

    auto body = read_body(request);
    if (!body) {
        finish(request, 400, "text/plain; charset=utf-8", body.error(), allow_origin);
        return;
    }
    // An empty body keeps the {} default. Parsing without exceptions marks bad JSON as discarded,
    // which is answered 400.
    if (!body.value().empty()) {
        auto args = json::parse(body.value(), nullptr, false);
        if (args.is_discarded()) {
            finish(request, 400, "text/plain; charset=utf-8", "malformed request arguments",
                   allow_origin);
            return;
        }
        bridge_request.args = Args(std::move(args));
    }
    std::string const label = sender.webview_label;
    // Builds channels tied to the sender's label. A message sent on one is posted to the main
    // thread and delivered to that label's view, whichever thread sends it. The Router registers
    // the channel under the label, and the captured this must outlive it.
    bridge_request.open_channel = [this, label](std::uint64_t id) {
        auto channel =
            std::make_shared<Channel>(id, [this, label](std::uint64_t channel, json envelope) {
                m_main_thread.post([this, label, channel, envelope = std::move(envelope)] {
                    deliver(label, channel, envelope);
                });
            });
        m_router.channels().add(label, channel);
        return channel;
    };
    // Holding a reference keeps the request alive until the Router's callback runs, which may be
    // later than this return.
    auto const pending = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    // Success is dumped compactly, with invalid UTF-8 replaced rather than thrown; a failure
    // becomes a 400 carrying the error text.
    m_router.dispatch(bridge_request, [pending, allow_origin](Result<json> result) {
        if (result)
            finish(pending.get(), 200, "application/json",
                   result.value().dump(-1, ' ', false, json::error_handler_t::replace),
                   allow_origin);
        else
            finish(pending.get(), 400, "text/plain; charset=utf-8", result.error(), allow_origin);
    });
}

} // namespace zenlark
