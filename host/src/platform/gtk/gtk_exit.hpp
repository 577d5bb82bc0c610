#pragma once

#include <gtk/gtk.h>
#include <memory>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_webviews.hpp"

namespace zenlark {

// Every way the application ends goes through here: the window closed (by the
// user or the document), the document asking to exit or restart, SIGTERM and
// SIGINT. The window disappears at once; the event loop ends when the document
// has finished its pending writes, or after a time limit when it does not answer.
class GtkExitSequence {
  public:
    GtkExitSequence(GtkWindow* window, GtkWebviews& webviews, RunOutcome& outcome);
    ~GtkExitSequence();
    GtkExitSequence(const GtkExitSequence&) = delete;
    GtkExitSequence& operator=(const GtkExitSequence&) = delete;

    // Main thread. Later calls while the sequence runs change nothing.
    void begin(int exit_code, AfterExit after);

  private:
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_signal(gpointer self);
    static gboolean on_time_limit(gpointer self);
    void finish();

    // A reference of our own: the window is destroyed before this object,
    // whose destructor still disconnects its handlers from it.
    GObjectPtr<GtkWindow> m_window;
    GtkWebviews& m_webviews;
    RunOutcome& m_outcome;
    guint m_sigterm_source = 0;
    guint m_sigint_source = 0;
    guint m_time_limit_source = 0;
    bool m_started = false;
    bool m_finished = false;
    // The document's answer may come after this object is gone.
    std::shared_ptr<GtkExitSequence*> m_self = std::make_shared<GtkExitSequence*>(this);
};

} // namespace zenlark
