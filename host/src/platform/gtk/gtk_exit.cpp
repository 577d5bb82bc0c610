/*
 * Runs the single shutdown sequence. Any trigger hides the window and asks the document to finish
 * through the before-exit event. The GTK loop then quits on the document's answer or on a time
 * limit, whichever comes first. m_started and m_finished make each of the two steps run once.
 */
#include "platform/gtk/gtk_exit.hpp"

#include <csignal>
#include <glib-unix.h>

#include "bridge/events.hpp"

namespace zenlark {

// Long enough for a queue of settings writes on a slow disk; short enough that a
// document which stopped answering does not keep a closed window's process alive.
constexpr guint document_drain_limit_ms = 3000;

GtkExitSequence::GtkExitSequence(GtkWindow* window, GtkWebviews& webviews, RunOutcome& outcome)
    : m_window(GObjectPtr<GtkWindow>::retain(window)), m_webviews(webviews), m_outcome(outcome) {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    m_sigterm_source = g_unix_signal_add(SIGTERM, on_signal, this);
    m_sigint_source = g_unix_signal_add(SIGINT, on_signal, this);
}

GtkExitSequence::~GtkExitSequence() {
    *m_self = nullptr;
    for (guint source : {m_sigterm_source, m_sigint_source, m_time_limit_source}) {
        if (source != 0)
            g_source_remove(source);
    }
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
}

void GtkExitSequence::begin(int exit_code, AfterExit after) {
    if (m_started)
        return;
    m_started = true;
    m_outcome.exit_code = exit_code;
    m_outcome.after = after;
    gtk_widget_hide(GTK_WIDGET(m_window.get()));
    // The timer bounds the wait; its id is kept so the destructor can remove it if the document
    // answered first.
    m_time_limit_source = g_timeout_add(document_drain_limit_ms, on_time_limit, this);
    m_webviews.emit_to_main(before_exit_event, nullptr,
                            [self = std::weak_ptr<GtkExitSequence*>(m_self)] {
                                if (auto const alive = self.lock(); alive && *alive)
                                    (*alive)->finish();
                            });
}

void GtkExitSequence::finish() {
    if (m_finished)
        return;
    m_finished = true;
    gtk_main_quit();
}

gboolean GtkExitSequence::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkExitSequence*>(self)->begin(0, AfterExit::Quit);
    return TRUE; // the window is destroyed once the sequence has run
}

gboolean GtkExitSequence::on_signal(gpointer self) {
    static_cast<GtkExitSequence*>(self)->begin(0, AfterExit::Quit);
    // The source stays installed, so a repeated signal reaches begin again and is ignored.
    return G_SOURCE_CONTINUE;
}

gboolean GtkExitSequence::on_time_limit(gpointer self) {
    auto* sequence = static_cast<GtkExitSequence*>(self);
    // The id is zeroed before returning G_SOURCE_REMOVE, so the destructor does not remove a
    // source GLib has already dropped.
    sequence->m_time_limit_source = 0;
    sequence->finish();
    return G_SOURCE_REMOVE;
}

} // namespace zenlark
