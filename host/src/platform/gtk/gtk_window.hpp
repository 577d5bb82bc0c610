/*
 * Declares the GTK implementation of WindowControl for one GtkWindow. It answers the window
 * queries and watches pointer events on a surface widget, so that presses on the document can
 * start moves and edge resizes. The static GDK callbacks receive the instance through their
 * gpointer argument. The current held button press is kept in m_press: its button, root
 * coordinates and event time describe the press that start_dragging works from.
 */
#pragma once

#include <gtk/gtk.h>

#include "app/identity.hpp"
#include "platform/host.hpp"

namespace zenlark {

// The frameless top-level window: edge resizing, dragging from the document's
// title bar, and the queries of the window namespace.
class GtkWindowControl final : public WindowControl {
  public:
    // The config is taken by reference and only needed during construction of the control.
    GtkWindowControl(GtkWindow* window, const WindowConfig& config);

    // The document's pointer presses start drags and edge resizes.
    void track_pointer(GtkWidget* surface);

    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void destroy() override;
    void center() override;
    bool is_maximized() const override;
    bool is_minimized() const override;
    bool is_focused() const override;
    bool is_visible() const override;
    bool is_fullscreen() const override;
    bool is_decorated() const override;
    bool is_resizable() const override;
    Point inner_position() const override;
    Point outer_position() const override;
    Extent inner_size() const override;
    Extent outer_size() const override;
    double scale_factor() const override;
    std::string title() const override;
    void set_title(const std::string& title) override;
    void set_logical_size(Extent size) override;
    std::string theme() const override;
    Point cursor_position() const override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> current_monitor() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<Monitor> monitor_at(Point point) const override;
    Result<> start_dragging() override;

  private:
    // A button press that has not been released yet; held stays false between presses.
    struct Press {
        bool held = false;
        guint button = 0;
        int x_root = 0;
        int y_root = 0;
        guint32 time = 0;
    };

    // Static so they can be connected as plain GTK signal handlers; the gboolean result tells GTK
    // whether the event was consumed.
    static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_release(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    // Returns the window edge under a widget-relative position, or nothing when the position is
    // away from every edge.
    std::optional<GdkWindowEdge> edge_at(GtkWidget* widget, double x, double y) const;
    GdkWindowState state() const;

    GtkWindow* m_window;
    Press m_press;
    // Set while this control has replaced the pointer cursor.
    bool m_cursor_overridden = false;
};

} // namespace zenlark
