#pragma once

#include <deque>
#include <functional>
#include <glib.h>
#include <mutex>

#include "bridge/main_thread.hpp"

namespace zenlark {

// Runs posted tasks on the GLib main loop, in posting order, in one batch per wake-up.
class GtkMainThread final : public MainThread {
  public:
    GtkMainThread() = default;
    GtkMainThread(const GtkMainThread&) = delete;
    GtkMainThread& operator=(const GtkMainThread&) = delete;
    ~GtkMainThread() override;

    void post(std::function<void()> task) override;

  private:
    static gboolean drain(gpointer self);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    guint m_source = 0;
};

} // namespace zenlark
