#include "plugins/window_plugin.hpp"

#include "app/context.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

static json to_json(Point point) {
    return {{"x", point.x}, {"y", point.y}};
}
static json to_json(Extent size) {
    return {{"width", size.width}, {"height", size.height}};
}
static json to_json(const std::optional<Monitor>& monitor) {
    if (!monitor)
        return nullptr;
    return {{"name", monitor->name},
            {"position", to_json(monitor->position)},
            {"size", to_json(monitor->size)},
            {"scaleFactor", monitor->scale_factor}};
}

static Result<json> unit_value(const json& value, double scale_factor, const char* first,
                               const char* second) {
    if (!value.is_object() || value.size() != 1)
        return Error{"expected {\"Logical\": …} or {\"Physical\": …}"};
    auto const& [kind, inner] = *value.items().begin();
    if ((kind != "Logical" && kind != "Physical") || !inner.is_object() || !inner.contains(first) ||
        !inner.contains(second) || !inner[first].is_number() || !inner[second].is_number())
        return Error{std::string("expected {\"Logical\": {") + first + ", " + second + "}}"};
    double const divisor = kind == "Physical" && scale_factor > 0 ? scale_factor : 1;
    return json{{first, inner[first].get<double>() / divisor},
                {second, inner[second].get<double>() / divisor}};
}

Result<Point> logical_position(const json& value, double scale_factor) {
    auto const parsed = unit_value(value, scale_factor, "x", "y");
    if (!parsed)
        return Error{parsed.error()};
    return Point{parsed.value()["x"], parsed.value()["y"]};
}

Result<Extent> logical_size(const json& value, double scale_factor) {
    auto const parsed = unit_value(value, scale_factor, "width", "height");
    if (!parsed)
        return Error{parsed.error()};
    auto const size = Extent{parsed.value()["width"], parsed.value()["height"]};
    if (size.width < 0 || size.height < 0)
        return Error{"a size cannot be negative"};
    return size;
}

using CommandBody = std::function<Result<json>(const json&)>;

static Result<json> done(const Result<>& result) {
    if (!result)
        return Error{result.error()};
    return json(nullptr);
}

void WindowPlugin::attach(HostServices& services) {
    auto& window = services.window;
    auto& router = services.router;
    // Every window command names its window; there is only "main".
    auto add = [&router](const std::string& name, const CommandBody& body) {
        router.add("plugin:window|" + name, [body](const Request& request, Reply reply) {
            auto const label = request.args.value("label", std::string("main"));
            if (label != "main") {
                reply(Error{"window not found: " + label});
                return;
            }
            reply(body(request.args));
        });
    };
    auto query = [&add](const std::string& name, const std::function<json()>& body) {
        add(name, [body](const json&) -> Result<json> { return body(); });
    };
    auto action = [&add](const std::string& name, const std::function<void()>& body) {
        add(name, [body](const json&) -> Result<json> {
            body();
            return json(nullptr);
        });
    };

    action("minimize", [&window] { window.minimize(); });
    action("toggle_maximize", [&window] { window.toggle_maximize(); });
    action("internal_toggle_maximize", [&window] { window.toggle_maximize(); });
    action("close", [&window] { window.close(); });
    action("destroy", [&window] { window.destroy(); });
    action("center", [&window] { window.center(); });
    query("is_maximized", [&window] { return json(window.is_maximized()); });
    query("is_minimized", [&window] { return json(window.is_minimized()); });
    query("is_focused", [&window] { return json(window.is_focused()); });
    query("is_visible", [&window] { return json(window.is_visible()); });
    query("is_fullscreen", [&window] { return json(window.is_fullscreen()); });
    query("is_decorated", [&window] { return json(window.is_decorated()); });
    query("is_resizable", [&window] { return json(window.is_resizable()); });
    query("is_maximizable", [&window] { return json(window.is_resizable()); });
    query("is_minimizable", [] { return json(true); });
    query("is_closable", [] { return json(true); });
    query("is_enabled", [] { return json(true); });
    query("is_always_on_top", [] { return json(false); });
    query("inner_position", [&window] { return to_json(window.inner_position()); });
    query("outer_position", [&window] { return to_json(window.outer_position()); });
    query("inner_size", [&window] { return to_json(window.inner_size()); });
    query("outer_size", [&window] { return to_json(window.outer_size()); });
    query("scale_factor", [&window] { return json(window.scale_factor()); });
    query("title", [&window] { return json(window.title()); });
    query("theme", [&window] { return json(window.theme()); });
    query("cursor_position", [&window] { return to_json(window.cursor_position()); });
    query("current_monitor", [&window] { return to_json(window.current_monitor()); });
    query("primary_monitor", [&window] { return to_json(window.primary_monitor()); });
    query("get_all_windows", [] { return json::array({"main"}); });
    query("available_monitors", [&window] {
        json all = json::array();
        for (auto const& monitor : window.monitors())
            all.push_back(to_json(std::optional(monitor)));
        return all;
    });
    add("monitor_from_point", [&window](const json& args) -> Result<json> {
        return to_json(
            window.monitor_at(Point{args.at("x").get<double>(), args.at("y").get<double>()}));
    });
    add("set_title", [&window](const json& args) -> Result<json> {
        window.set_title(args.at("value").get<std::string>());
        return json(nullptr);
    });
    add("set_size", [&window](const json& args) -> Result<json> {
        auto const size = logical_size(args.at("value"), window.scale_factor());
        if (!size)
            return Error{size.error()};
        window.set_logical_size(size.value());
        return json(nullptr);
    });
    add("start_dragging", [&window](const json&) { return done(window.start_dragging()); });
    // "create" would need a second top-level window, which this host never opens.
    add("create",
        [](const json&) -> Result<json> { return Error{"this host has only its main window"}; });
}

void WebviewPlugin::attach(HostServices& services) {
    auto& webviews = services.webviews;
    auto& window = services.window;
    auto& router = services.router;
    auto add = [&router](const std::string& name, const CommandBody& body) {
        router.add("plugin:webview|" + name,
                   [body](const Request& request, Reply reply) { reply(body(request.args)); });
    };
    auto label_of = [](const json& args) { return args.at("label").get<std::string>(); };

    add("create_webview", [&webviews](const json& args) -> Result<json> {
        if (args.value("windowLabel", std::string("main")) != "main")
            return Error{"window not found: " + args.value("windowLabel", std::string())};
        auto const& options = args.at("options");
        WebviewSpec spec{
            .label = options.at("label").get<std::string>(),
            .url = options.at("url").get<std::string>(),
            .position = {options.value("x", 0.0), options.value("y", 0.0)},
            .size = {options.value("width", 800.0), options.value("height", 600.0)},
        };
        return done(webviews.create(spec));
    });
    add("set_webview_position", [&webviews, &window, label_of](const json& args) -> Result<json> {
        auto const position = logical_position(args.at("value"), window.scale_factor());
        if (!position)
            return Error{position.error()};
        return done(webviews.set_position(label_of(args), position.value()));
    });
    add("set_webview_size", [&webviews, &window, label_of](const json& args) -> Result<json> {
        auto const size = logical_size(args.at("value"), window.scale_factor());
        if (!size)
            return Error{size.error()};
        return done(webviews.set_size(label_of(args), size.value()));
    });
    add("webview_close",
        [&webviews, label_of](const json& args) { return done(webviews.close(label_of(args))); });
    add("set_webview_focus",
        [&webviews, label_of](const json& args) { return done(webviews.focus(label_of(args))); });
    add("internal_toggle_devtools", [&webviews](const json& args) {
        return done(webviews.toggle_devtools(args.value("label", std::string("main"))));
    });
    add("webview_position", [&webviews, label_of](const json& args) -> Result<json> {
        auto const position = webviews.position(label_of(args));
        if (!position)
            return Error{position.error()};
        return to_json(position.value());
    });
    add("webview_size", [&webviews, label_of](const json& args) -> Result<json> {
        auto const size = webviews.size(label_of(args));
        if (!size)
            return Error{size.error()};
        return to_json(size.value());
    });
    add("get_all_webviews", [&webviews](const json&) -> Result<json> {
        json all = json::array();
        for (auto const& label : webviews.labels())
            all.push_back({{"label", label}, {"windowLabel", "main"}});
        return all;
    });
}

void ProcessPlugin::attach(HostServices& services) {
    auto& app = services.app;
    services.router.add("plugin:process|exit", [&app](const Request& request, Reply reply) {
        int const code = request.args.value("code", 0);
        reply(json(nullptr));
        app.exit(code);
    });
    services.router.add("plugin:process|restart", [&app](const Request&, Reply reply) {
        reply(json(nullptr));
        app.restart();
    });
}

void AppInfoPlugin::attach(HostServices& services) {
    auto const& identity = services.context.identity;
    auto constant = [&services](const std::string& name, const json& value) {
        services.router.add("plugin:app|" + name,
                            [value](const Request&, Reply reply) { reply(value); });
    };
    constant("name", std::string(identity.product_name));
    constant("version", std::string(identity.version));
    constant("identifier", std::string(identity.identifier));
    constant("shell_version", std::string(identity.version));
    constant("bundle_type", nullptr);
}

} // namespace zenlark
