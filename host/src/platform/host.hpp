#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/main_thread.hpp"
#include "util/result.hpp"

namespace zenlark {

struct Context;
class Router;

// Physical pixels unless a name says otherwise.
struct Point {
    double x = 0;
    double y = 0;
};
struct Extent {
    double width = 0;
    double height = 0;
};
struct Monitor {
    std::string name;
    Point position;
    Extent size;
    double scale_factor = 1;
};

// The one top-level window. Main thread only.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    // Both end the application as the user's close would: the document finishes
    // its pending writes first (within a time limit). Nothing can refuse them.
    virtual void close() = 0;
    virtual void destroy() = 0;
    virtual void center() = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_focused() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_decorated() const = 0;
    virtual bool is_resizable() const = 0;
    virtual Point inner_position() const = 0;
    virtual Point outer_position() const = 0;
    virtual Extent inner_size() const = 0;
    virtual Extent outer_size() const = 0;
    virtual double scale_factor() const = 0;
    virtual std::string title() const = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_logical_size(Extent size) = 0;
    virtual std::string theme() const = 0; // "light" or "dark"
    virtual Point cursor_position() const = 0;
    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> current_monitor() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    virtual std::optional<Monitor> monitor_at(Point point) const = 0;
    // Moves the window with the pointer press that is still held on the document.
    virtual Result<> start_dragging() = 0;
};

struct WebviewSpec {
    std::string label;
    std::string url;
    Point position; // logical
    Extent size;    // logical
};

// Child web views laid over the document. Main thread only.
class WebviewControl {
  public:
    virtual ~WebviewControl() = default;
    virtual Result<> create(const WebviewSpec& spec) = 0;
    virtual Result<> set_position(const std::string& label, Point logical) = 0;
    virtual Result<> set_size(const std::string& label, Extent logical) = 0;
    virtual Result<> close(const std::string& label) = 0;
    virtual Result<> focus(const std::string& label) = 0;
    virtual Result<Point> position(const std::string& label) const = 0;
    virtual Result<Extent> size(const std::string& label) const = 0;
    virtual std::vector<std::string> labels() const = 0; // "main" first
    virtual Result<> toggle_devtools(const std::string& label) = 0;
};

class AppControl {
  public:
    virtual ~AppControl() = default;
    virtual void exit(int code) = 0;
    virtual void restart() = 0;
    // Opens an address with the desktop's default handler.
    virtual Result<> open_external(const std::string& address) = 0;
};

struct HostServices {
    const Context& context;
    Router& router;
    MainThread& main_thread;
    WindowControl& window;
    WebviewControl& webviews;
    AppControl& app;
    // Scripts every web view runs at document start, after the bridge.
    std::function<void(std::string script)> add_init_script;
};

// A plug-in registers its commands (and scripts) once the host's services exist.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual void attach(HostServices& services) = 0;
    // Before the event loop ends: stop threads, end child processes.
    virtual void shutdown() {}
};

} // namespace zenlark
