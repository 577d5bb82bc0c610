/*
 * Maps the window, webview, process and app commands onto the host's main window, its web views
 * and the app object. Coordinates and sizes sent as {"Logical": …} or {"Physical": …} are turned
 * into logical units with the main window's scale factor before use. Results go back as JSON
 * through the to_json helpers. Window commands accept only the label "main"; webview commands pass
 * their label on to the webview service.
 */
#include "plugins/window_plugin.hpp"

#include "app/context.hpp"
#include "bridge/reply.hpp"
#include "bridge/router.hpp"

namespace zenlark {

using nlohmann::json;

static json to_json(Point point) {
    return {{"x", point.x}, {"y", point.y}};
}
static json to_json(Extent size) {
    return {{"width", size.width}, {"height", size.height}};
}
// An absent monitor becomes JSON null, so the caller can tell "no monitor" apart from a monitor.
static json to_json(const std::optional<Monitor>& monitor) {
    if (!monitor)
        return nullptr;
    return {{"name", monitor->name},
            {"position", to_json(monitor->position)},
            {"size", to_json(monitor->size)},
            {"scaleFactor", monitor->scale_factor}};
}

// Accepts exactly one key, Logical or Physical, whose object holds numeric `first` and `second`.
// Physical values are divided by the scale factor: {"Physical": {"width": 1600, "height": 1200}}
// at scale 2 gives width 800 and height 600. A Logical value, or a scale factor of 0 or below,
// leaves the numbers unchanged.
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

// The position form of unit_value reads x and y and, unlike logical_size, accepts either sign.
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
    // The sign check runs after conversion, on the logical numbers.
    if (size.width < 0 || size.height < 0)
        return Error{"a size cannot be negative"};
    return size;
}

void WindowPlugin::attach(HostServices& services) {
    auto& window = services.window;
    auto& router = services.router;
    // Every window command names its window; there is only "main".
    auto add = [&router](const std::string& name,
                         const std::function<Result<json>(const Args&)>& body) {
        // Each command is registered as plugin:window|name. The wrapper reads `label`, using
        // "main" when it is absent, and refuses any other label before calling the body with the
        // full arguments.
        router.add("plugin:window|" + name,
                   answer_now([body](const Request& request) -> Result<json> {
                       auto const label = request.args.text_or("label", "main");
                       if (!label)
                           return Error{label.error()};
                       if (label.value() != "main")
                           return Error{"window not found: " + label.value()};
                       return body(request.args);
                   }));
    };
    // query turns a no-argument getter into a command that answers with the getter's JSON; action
    // runs a void call and answers null.
    auto query = [&add](const std::string& name, const std::function<json()>& body) {
        add(name, [body](const Args&) -> Result<json> { return body(); });
    };
    auto action = [&add](const std::string& name, const std::function<void()>& body) {
        add(name, [body](const Args&) -> Result<json> {
            body();
            return json(nullptr);
        });
    };

    action("minimize", [&window] { window.minimize(); });
    action("toggle_maximize", [&window] { window.toggle_maximize(); });
    // Both names register the same toggle call.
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
    // These answers are constants and never consult the window.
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
    // The only window this host reports is main.
    query("get_all_windows", [] { return json::array({"main"}); });
    query("available_monitors", [&window] {
        json all = json::array();
        // Each monitor is wrapped in an optional so the same to_json overload as current_monitor
        // applies; none become null here.
        for (auto const& monitor : window.monitors())
            all.push_back(to_json(std::optional(monitor)));
        return all;
    });
    add("monitor_from_point", [&window](const Args& args) -> Result<json> {
        auto const x = args.number("x");
        auto const y = args.number("y");
        // When both are missing or malformed, x's error is the one reported.
        if (!x || !y)
            return Error{!x ? x.error() : y.error()};
        // The point is used as given, with no Logical or Physical wrapper.
        return to_json(window.monitor_at(Point{x.value(), y.value()}));
    });
    add("set_title", [&window](const Args& args) -> Result<json> {
        auto const title = args.text("value");
        if (!title)
            return Error{title.error()};
        window.set_title(title.value());
        return json(nullptr);
    });
    add("set_size", [&window](const Args& args) -> Result<json> {
        // Physical sizes are converted with the window's scale factor as read when the request
        // arrives.
        auto const size = logical_size(args.value("value"), window.scale_factor());
        if (!size)
            return Error{size.error()};
        window.set_logical_size(size.value());
        return json(nullptr);
    });
    // start_dragging's own result, success or error, is the answer.
    add("start_dragging", [&window](const Args&) { return to_answer(window.start_dragging()); });
    // "create" would need a second top-level window, which this host never opens.
    add("create",
        [](const Args&) -> Result<json> { return Error{"this host has only its main window"}; });
}

// Reads the create_webview arguments. windowLabel must be main if given, and options must hold a
// text label and url. x and y default to 0, and width and height to 800 by 600. All six reads
// happen before first_error, which returns the first failure among them.
static Result<WebviewSpec> read_webview_spec(const Args& args) {
    auto const window = args.text_or("windowLabel", "main");
    if (!window)
        return Error{window.error()};
    if (window.value() != "main")
        return Error{"window not found: " + window.value()};
    auto const options = args.object("options");
    if (!options)
        return Error{options.error()};
    auto const& place = options.value();
    auto label = place.text("label");
    auto url = place.text("url");
    auto const x = place.number_or("x", 0.0);
    auto const y = place.number_or("y", 0.0);
    auto const width = place.number_or("width", 800.0);
    auto const height = place.number_or("height", 600.0);
    if (auto const error = first_error(label, url, x, y, width, height))
        return *error;
    return WebviewSpec{std::move(label).value(),
                       std::move(url).value(),
                       {x.value(), y.value()},
                       {width.value(), height.value()}};
}

void WebviewPlugin::attach(HostServices& services) {
    auto& webviews = services.webviews;
    auto& window = services.window;
    auto& router = services.router;
    auto add = [&router](const std::string& name,
                         const std::function<Result<json>(const Args&)>& body) {
        // No label is read or checked here; the body receives the raw arguments.
        router.add("plugin:webview|" + name,
                   answer_now([body](const Request& request) { return body(request.args); }));
    };
    // The commands that act on one named web view.
    auto add_labelled =
        [&add](const std::string& name,
               const std::function<Result<json>(const std::string&, const Args&)>& body) {
            // Here `label` has no default, so a missing one is an error, unlike the window
            // commands and internal_toggle_devtools, which fall back to "main".
            add(name, [body](const Args& args) -> Result<json> {
                auto const label = args.text("label");
                if (!label)
                    return Error{label.error()};
                return body(label.value(), args);
            });
        };

    add("create_webview", [&webviews](const Args& args) -> Result<json> {
        auto const spec = read_webview_spec(args);
        if (!spec)
            return Error{spec.error()};
        // The spec's position and size are passed on as read, with no unit conversion.
        return to_answer(webviews.create(spec.value()));
    });
    add_labelled("set_webview_position",
                 [&webviews, &window](const std::string& label, const Args& args) -> Result<json> {
                     // Physical positions are scaled with the main window's factor, the only
                     // window a web view can be created in.
                     auto const position =
                         logical_position(args.value("value"), window.scale_factor());
                     if (!position)
                         return Error{position.error()};
                     return to_answer(webviews.set_position(label, position.value()));
                 });
    add_labelled("set_webview_size",
                 [&webviews, &window](const std::string& label, const Args& args) -> Result<json> {
                     auto const size = logical_size(args.value("value"), window.scale_factor());
                     if (!size)
                         return Error{size.error()};
                     return to_answer(webviews.set_size(label, size.value()));
                 });
    add_labelled("webview_close", [&webviews](const std::string& label, const Args&) {
        return to_answer(webviews.close(label));
    });
    add_labelled("set_webview_focus", [&webviews](const std::string& label, const Args&) {
        return to_answer(webviews.focus(label));
    });
    add_labelled("webview_position", [&webviews](const std::string& label, const Args&) {
        // The explicit Result<json> on both returns is needed because this lambda deduces its
        // return type, and the error and value branches must agree.
        auto position = webviews.position(label);
        if (!position)
            return Result<json>(Error{position.error()});
        return Result<json>(to_json(position.value()));
    });
    add_labelled("webview_size", [&webviews](const std::string& label, const Args&) {
        auto size = webviews.size(label);
        if (!size)
            return Result<json>(Error{size.error()});
        return Result<json>(to_json(size.value()));
    });
    add("internal_toggle_devtools", [&webviews](const Args& args) -> Result<json> {
        // Devtools default to the main web view when no label is sent.
        auto const label = args.text_or("label", "main");
        if (!label)
            return Error{label.error()};
        return to_answer(webviews.toggle_devtools(label.value()));
    });
    add("get_all_webviews", [&webviews](const Args&) -> Result<json> {
        json all = json::array();
        // Every web view is reported as belonging to main.
        for (auto const& label : webviews.labels())
            all.push_back({{"label", label}, {"windowLabel", "main"}});
        return all;
    });
}

void ProcessPlugin::attach(HostServices& services) {
    auto& app = services.app;
    services.router.add("plugin:process|exit", [&app](const Request& request, Reply reply) {
        // code is optional: when absent the exit code is 0, and a present value is narrowed to
        // int.
        auto const code = request.args.optional_int("code");
        if (!code)
            return reply(Error{code.error()});
        // The request is answered before app.exit runs, so the reply is not left behind the
        // shutdown.
        reply(json(nullptr));
        app.exit(static_cast<int>(code.value().value_or(0)));
    });
    services.router.add("plugin:process|restart", [&app](const Request&, Reply reply) {
        // As with exit, the reply goes out before the restart begins.
        reply(json(nullptr));
        app.restart();
    });
}

void AppInfoPlugin::attach(HostServices& services) {
    auto const& identity = services.context.identity;
    // Each value is copied into its handler when attach runs, so every later request answers that
    // fixed value.
    auto constant = [&services](const std::string& name, const json& value) {
        services.router.add("plugin:app|" + name,
                            answer_now([value](const Request&) -> Result<json> { return value; }));
    };
    constant("name", std::string(identity.product_name));
    constant("version", std::string(identity.version));
    constant("identifier", std::string(identity.identifier));
    // shell_version reports the same version as version, and bundle_type is always null.
    constant("shell_version", std::string(identity.version));
    constant("bundle_type", nullptr);
}

} // namespace zenlark
