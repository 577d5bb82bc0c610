#pragma once

#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

#include "app/context.hpp"
#include "bridge/router.hpp"
#include "platform/host.hpp"

namespace zenlark {

// The document's web view ("main") and the child web views laid over it, the
// zenlark: scheme that serves the embedded document, and the bridge endpoint.
class GtkWebviews final : public WebviewControl {
  public:
    GtkWebviews(const Context& context, MainThread& main_thread, Router& router,
                WebKitWebContext* web_context, GtkFixed* layer);

    void add_init_script(std::string script) { m_init_scripts.push_back(std::move(script)); }
    // Creates "main", loads the start page and returns it; call after every plug-in attached.
    WebKitWebView* create_main();
    WebKitWebView* main_view() const { return m_views.empty() ? nullptr : m_views.front().view; }
    // Sends a declared host event to the document in "main"; `done` runs once every
    // listener has settled, or at once when the document cannot be reached.
    void emit_to_main(std::string_view event, const nlohmann::json& payload,
                      std::function<void()> done);

    Result<> create(const WebviewSpec& spec) override;
    Result<> set_position(const std::string& label, Point logical) override;
    Result<> set_size(const std::string& label, Extent logical) override;
    Result<> close(const std::string& label) override;
    Result<> focus(const std::string& label) override;
    Result<Point> position(const std::string& label) const override;
    Result<Extent> size(const std::string& label) const override;
    std::vector<std::string> labels() const override;
    Result<> toggle_devtools(const std::string& label) override;

  private:
    struct View {
        std::string label;
        WebKitWebView* view;
        Point position;
        Extent size;
    };

    WebKitWebView* new_view(WebKitUserContentManager* scripts, bool automated);
    WebKitWebView* make_document_view(bool automated);
    WebKitWebView* make_child_view();
    View* find(const std::string& label);
    const View* find(const std::string& label) const;
    std::string label_of(WebKitWebView* view) const;
    void deliver(const std::string& label, std::uint64_t channel, const nlohmann::json& envelope);

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    void serve_document(WebKitURISchemeRequest* request, std::string_view path);
    void serve_bridge(WebKitURISchemeRequest* request, std::string_view path);

    const Context& m_context;
    MainThread& m_main_thread;
    Router& m_router;
    WebKitWebContext* m_web_context;
    GtkFixed* m_layer;
    std::vector<std::string> m_init_scripts;
    std::vector<View> m_views;
};

} // namespace zenlark
