#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zenlark::fixture {

// An exec argument or environment list. Made before a fork: between fork and
// exec in a threaded process only async-signal-safe calls are allowed, and an
// allocation there can hang on a lock another thread held at the fork.
std::vector<char*> null_terminated(std::vector<std::string>& texts);

// The current environment with `overrides` set, as NAME=value texts.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides);

struct StartedChild {
    int pid;
    // What the child printed on stdout up to its first line break (or its end).
    std::string first_line;
};

// Starts `argv` (its first item a path: there is no PATH search) and waits for
// the first line it prints; its standard error goes to `log` when given.
StartedChild start_child(std::vector<std::string> argv, std::vector<std::string> environment,
                         const std::filesystem::path& log = {});

} // namespace zenlark::fixture
