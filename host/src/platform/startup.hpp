#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zenlark {

// Process-wide start-up and restart. Defined by the platform layer.

// A child that closes its end of a pipe must not take the host down with it.
void ignore_broken_pipes();

// Runs `work` on a thread with an 8 MiB stack and joins it. False when the thread
// cannot be created; exceptions from `work` are caught and returned as text.
bool run_on_large_stack(const std::function<void()>& work, std::string& failure);

// Replaces the running program with a fresh start of itself. Returns only when
// that fails.
void restart_self(const std::vector<std::string>& arguments);

} // namespace zenlark
