#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "bridge/main_thread.hpp"
#include "platform/host.hpp"

namespace zenlark {

// Stand-ins for the window layer, for tests that attach plug-ins without a
// display: queries answer with defaults and actions do nothing.
class IdleWindow final : public WindowControl {
  public:
    void minimize() override {}
    void toggle_maximize() override {}
    void close() override {}
    void destroy() override {}
    void center() override {}
    bool is_maximized() const override { return false; }
    bool is_minimized() const override { return false; }
    bool is_focused() const override { return false; }
    bool is_visible() const override { return true; }
    bool is_fullscreen() const override { return false; }
    bool is_decorated() const override { return false; }
    bool is_resizable() const override { return true; }
    Point inner_position() const override { return {}; }
    Point outer_position() const override { return {}; }
    Extent inner_size() const override { return {}; }
    Extent outer_size() const override { return {}; }
    double scale_factor() const override { return 1; }
    std::string title() const override { return m_title; }
    // The title is the only state kept, so a test can read back what set_title stored; it starts
    // as "Zenlark".
    void set_title(const std::string& title) override { m_title = title; }
    void set_logical_size(Extent) override {}
    std::string theme() const override { return "light"; }
    Point cursor_position() const override { return {}; }
    std::vector<Monitor> monitors() const override { return {}; }
    std::optional<Monitor> current_monitor() const override { return std::nullopt; }
    std::optional<Monitor> primary_monitor() const override { return std::nullopt; }
    std::optional<Monitor> monitor_at(Point) const override { return std::nullopt; }
    // Dragging always fails here, because there is never a pointer press to drag from.
    Result<> start_dragging() override { return Error{"no pointer press"}; }

  private:
    std::string m_title = "Zenlark";
};

class IdleWebviews final : public WebviewControl {
  public:
    Result<> create(const WebviewSpec&) override { return success(); }
    Result<> set_position(const std::string&, Point) override { return success(); }
    Result<> set_size(const std::string&, Extent) override { return success(); }
    Result<> close(const std::string&) override { return success(); }
    Result<> focus(const std::string&) override { return success(); }
    Result<Point> position(const std::string&) const override { return Point{}; }
    Result<Extent> size(const std::string&) const override { return Extent{}; }
    // Only "main" is listed, whatever create() received, since create records nothing.
    std::vector<std::string> labels() const override { return {"main"}; }
    Result<> toggle_devtools(const std::string&) override { return success(); }
};

class IdleApp final : public AppControl {
  public:
    // exit and restart do nothing, so a plug-in calling them cannot end the test process.
    void exit(int) override {}
    void restart() override {}
    Result<> open_external(const std::string&) override { return success(); }
};

// Holds posted tasks until the test runs them on its own thread, as the event loop would.
class QueuedMainThread final : public MainThread {
  public:
    // May be called from any thread; the mutex guards the queue against the test thread draining
    // it at the same time.
    void post(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // Swaps the queue out under the lock and runs the tasks unlocked, so a task can post more
    // without deadlocking. Tasks posted this way wait for the next call.
    void run_pending() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
    }

  private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace zenlark
