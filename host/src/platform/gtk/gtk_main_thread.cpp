/*
 * Queues tasks from any thread under the mutex and keeps at most one pending idle source, which
 * runs the whole queue on the default GLib main context.
 */
#include "platform/gtk/gtk_main_thread.hpp"

namespace zenlark {

GtkMainThread::~GtkMainThread() {
    std::lock_guard lock(m_mutex);
    if (m_source != 0)
        g_source_remove(m_source);
}

void GtkMainThread::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_source == 0)
        m_source = g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
}

gboolean GtkMainThread::drain(gpointer self) {
    auto* thread = static_cast<GtkMainThread*>(self);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(thread->m_mutex);
        // Taking the batch and clearing the source before running lets a task post again without
        // deadlocking; that schedules a fresh idle pass.
        tasks.swap(thread->m_tasks);
        thread->m_source = 0;
    }
    for (auto& task : tasks)
        task();
    return G_SOURCE_REMOVE;
}

} // namespace zenlark
