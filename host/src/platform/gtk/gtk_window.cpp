/*
 * Applies a WindowConfig to a GtkWindow and answers the host's window queries and commands,
 * multiplying GTK's logical coordinates by the widget scale factor. track_pointer hooks a widget's
 * press, release and motion events. Motion inside the edge band sets a resize cursor, and a left
 * press there starts a resize drag. Any other press is recorded so that start_dragging can start a
 * move with that press's button, root position and time, until a release clears it. Monitor
 * queries describe each GdkMonitor in physical pixels using that monitor's own scale.
 */
#include "platform/gtk/gtk_window.hpp"

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/resize_edge.hpp"

namespace zenlark {

// Width of the invisible band along the edges where a press resizes the window:
// an undecorated GTK window has no resize borders of its own.
constexpr int resize_band = 6;

GtkWindowControl::GtkWindowControl(GtkWindow* window, const WindowConfig& config)
    : m_window(window) {
    // The title is copied into a std::string to get a NUL-terminated C string.
    gtk_window_set_title(window, std::string(config.title).c_str());
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    // Only the minimum-size fields are read; with no geometry widget the hints apply to the whole
    // window.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void GtkWindowControl::track_pointer(GtkWidget* surface) {
    // Adding the masks makes the widget receive motion, press and release events, which the band
    // logic needs.
    gtk_widget_add_events(surface, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                       GDK_BUTTON_RELEASE_MASK);
    // Connected before WebKit's own class handlers, so the edge band wins.
    g_signal_connect(surface, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(surface, "button-release-event", G_CALLBACK(on_release), this);
    g_signal_connect(surface, "motion-notify-event", G_CALLBACK(on_motion), this);
}

// Returns no edge when the window cannot be resized or is maximized or fullscreen, so the band
// disappears in those states. Coordinates are relative to the widget and tested against its
// allocated size.
std::optional<GdkWindowEdge> GtkWindowControl::edge_at(GtkWidget* widget, double x,
                                                       double y) const {
    if (!gtk_window_get_resizable(m_window) || is_maximized() || is_fullscreen())
        return std::nullopt;
    auto const edge = resize_edge_at(x, y, gtk_widget_get_allocated_width(widget),
                                     gtk_widget_get_allocated_height(widget), resize_band);
    if (!edge)
        return std::nullopt;
    switch (*edge) {
    case ResizeEdge::North:
        return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::South:
        return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::East:
        return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::West:
        return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::NorthEast:
        return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::NorthWest:
        return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::SouthEast:
        return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::SouthWest:
        return GDK_WINDOW_EDGE_SOUTH_WEST;
    }
    // Reached only for a value outside the enumerated edges.
    return std::nullopt;
}

// Uses CSS cursor names; East, and anything unlisted, falls to "e-resize".
static const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
        return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
        return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
        return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
        return "se-resize";
    case GDK_WINDOW_EDGE_NORTH:
        return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH:
        return "s-resize";
    case GDK_WINDOW_EDGE_WEST:
        return "w-resize";
    default:
        return "e-resize";
    }
}

gboolean GtkWindowControl::on_press(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    auto* control = static_cast<GtkWindowControl*>(self);
    // Double and triple clicks arrive as other event types and are ignored, so they neither start
    // a resize nor overwrite the recorded press.
    if (event->type != GDK_BUTTON_PRESS)
        return FALSE;
    // A resize starts only for button 1 inside the band; any other button there falls through and
    // is recorded like a normal press.
    if (auto const edge = control->edge_at(widget, event->x, event->y);
        edge && event->button == 1) {
        gtk_window_begin_resize_drag(control->m_window, *edge, static_cast<gint>(event->button),
                                     static_cast<gint>(event->x_root),
                                     static_cast<gint>(event->y_root), event->time);
        // TRUE stops the press from reaching the page.
        return TRUE;
    }
    // Kept for start_dragging: Wayland refuses a move without the press's own serial/time.
    control->m_press = Press{true, event->button, static_cast<int>(event->x_root),
                             static_cast<int>(event->y_root), event->time};
    // FALSE lets the page see the press, so the document can react by calling start_dragging while
    // it is still held.
    return FALSE;
}

gboolean GtkWindowControl::on_release(GtkWidget*, GdkEventButton*, gpointer self) {
    // Any button's release clears the held press, so a later start_dragging fails.
    static_cast<GtkWindowControl*>(self)->m_press.held = false;
    return FALSE;
}

gboolean GtkWindowControl::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    auto* control = static_cast<GtkWindowControl*>(self);
    GdkWindow* surface = gtk_widget_get_window(widget);
    auto const edge = control->edge_at(widget, event->x, event->y);
    // While a button is held the band cursor is not shown, and the event goes on to the page.
    if (edge && !control->m_press.held) {
        auto const cursor = GObjectPtr<GdkCursor>::adopt(
            gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(*edge)));
        gdk_window_set_cursor(surface, cursor.get());
        control->m_cursor_overridden = true;
        return TRUE; // keep the page from resetting the cursor inside the band
    }
    // The default cursor is restored once, on the first motion after leaving the band or pressing
    // a button.
    if (control->m_cursor_overridden) {
        gdk_window_set_cursor(surface, nullptr);
        control->m_cursor_overridden = false;
    }
    return FALSE;
}

Result<> GtkWindowControl::start_dragging() {
    // A move drag needs a press that has been recorded and not yet released.
    if (!m_press.held)
        return Error{"no pointer press to drag the window with"};
    // Clearing the press means a second call with the same press fails.
    m_press.held = false;
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_press.button), m_press.x_root,
                               m_press.y_root, m_press.time);
    return success();
}

GdkWindowState GtkWindowControl::state() const {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    // Before the window is realized there is no GdkWindow; the empty state then makes is_minimized
    // and is_fullscreen false.
    return surface ? gdk_window_get_state(surface) : GdkWindowState{};
}

void GtkWindowControl::minimize() {
    gtk_window_iconify(m_window);
}

void GtkWindowControl::toggle_maximize() {
    if (is_maximized())
        gtk_window_unmaximize(m_window);
    else
        gtk_window_maximize(m_window);
}

void GtkWindowControl::close() {
    gtk_window_close(m_window);
}
void GtkWindowControl::destroy() {
    // Through the close request too: the exit sequence lets the document finish its writes.
    gtk_window_close(m_window);
}

// Monitor geometry is physical, so it is divided by the monitor scale to match GTK's logical
// window size and position. A monitor at x 1920 with width 2560 at scale 2 and a window 800 wide
// gives x = 960 + (1280 - 800) / 2 = 1200.
void GtkWindowControl::center() {
    auto const monitor = current_monitor();
    if (!monitor)
        return;
    double const scale = monitor->scale_factor;
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    gtk_window_move(
        m_window,
        static_cast<int>(monitor->position.x / scale + (monitor->size.width / scale - width) / 2),
        static_cast<int>(monitor->position.y / scale +
                         (monitor->size.height / scale - height) / 2));
}

bool GtkWindowControl::is_maximized() const {
    return gtk_window_is_maximized(m_window);
}
bool GtkWindowControl::is_minimized() const {
    return state() & GDK_WINDOW_STATE_ICONIFIED;
}
bool GtkWindowControl::is_focused() const {
    return gtk_window_has_toplevel_focus(m_window);
}
bool GtkWindowControl::is_visible() const {
    return gtk_widget_get_visible(GTK_WIDGET(m_window));
}
bool GtkWindowControl::is_fullscreen() const {
    return state() & GDK_WINDOW_STATE_FULLSCREEN;
}
bool GtkWindowControl::is_decorated() const {
    return gtk_window_get_decorated(m_window);
}
bool GtkWindowControl::is_resizable() const {
    return gtk_window_get_resizable(m_window);
}

double GtkWindowControl::scale_factor() const {
    // GTK's scale factor is an integer, so a fractional desktop scale shows here as a whole
    // number.
    return gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

Point GtkWindowControl::inner_position() const {
    int x = 0, y = 0;
    gtk_window_get_position(m_window, &x, &y);
    // Logical (100, 50) at scale 2 reports (200, 100).
    return {x * scale_factor(), y * scale_factor()};
}

Point GtkWindowControl::outer_position() const {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    // Frame extents include decorations drawn outside the window; without a GdkWindow the inner
    // values stand in.
    if (!surface)
        return inner_position();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    return {frame.x * scale_factor(), frame.y * scale_factor()};
}

Extent GtkWindowControl::inner_size() const {
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    return {width * scale_factor(), height * scale_factor()};
}

Extent GtkWindowControl::outer_size() const {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (!surface)
        return inner_size();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    return {frame.width * scale_factor(), frame.height * scale_factor()};
}

std::string GtkWindowControl::title() const {
    const char* title = gtk_window_get_title(m_window);
    return title ? title : "";
}

void GtkWindowControl::set_title(const std::string& title) {
    gtk_window_set_title(m_window, title.c_str());
}

void GtkWindowControl::set_logical_size(Extent size) {
    // GTK clamps the request to the minimum size hints.
    gtk_window_resize(m_window, static_cast<int>(size.width), static_cast<int>(size.height));
}

std::string GtkWindowControl::theme() const {
    gboolean prefer_dark = FALSE;
    gchar* theme_text = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
                 "gtk-theme-name", &theme_text, nullptr);
    GlibPtr<gchar, g_free> const theme_name(theme_text);
    // Dark when the prefer-dark setting is on or the theme name ends in "-dark" or ":dark".
    // "Adwaita-dark" gives dark, while "Adwaita" with the setting off gives light.
    bool const dark = prefer_dark || (theme_name && g_str_has_suffix(theme_name.get(), "-dark")) ||
                      (theme_name && g_str_has_suffix(theme_name.get(), ":dark"));
    return dark ? "dark" : "light";
}

Point GtkWindowControl::cursor_position() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    // The pointer of the default seat is used; without one the position stays (0, 0).
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (pointer)
        gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x * scale_factor(), y * scale_factor()};
}

// Converts a monitor's logical geometry with its own scale. Area {1920, 0, 1280, 720} at scale 2
// becomes position (3840, 0) and size (2560, 1440). A missing model becomes "".
static Monitor describe(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    double const scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model ? model : "",
                   {area.x * scale, area.y * scale},
                   {area.width * scale, area.height * scale},
                   scale};
}

std::vector<Monitor> GtkWindowControl::monitors() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    // Monitors are listed in GDK's index order.
    int const count = gdk_display_get_n_monitors(display);
    std::vector<Monitor> all;
    all.reserve(count);
    for (int i = 0; i < count; ++i)
        all.push_back(describe(gdk_display_get_monitor(display, i)));
    return all;
}

std::optional<Monitor> GtkWindowControl::current_monitor() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    // Uses the monitor holding the window once it is realized, otherwise the primary monitor, then
    // the first; with none at all the result is empty.
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface)
                                  : gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::optional(describe(monitor)) : std::nullopt;
}

std::optional<Monitor> GtkWindowControl::primary_monitor() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Displays without a primary monitor fall back to monitor 0.
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::optional(describe(monitor)) : std::nullopt;
}

std::optional<Monitor> GtkWindowControl::monitor_at(Point point) const {
    for (auto const& monitor : monitors()) {
        // Half-open test in physical pixels, so a point exactly on the shared edge belongs to the
        // monitor to its right or below; the first match in index order wins.
        if (point.x >= monitor.position.x && point.y >= monitor.position.y &&
            point.x < monitor.position.x + monitor.size.width &&
            point.y < monitor.position.y + monitor.size.height)
            return monitor;
    }
    return std::nullopt;
}

} // namespace zenlark
