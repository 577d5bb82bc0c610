#pragma once

#include <array>
#include <string_view>

namespace zenlark {

// The events the host sends the document; each is declared in commands.json.

// The application is about to end, however it was asked to: the document
// finishes its pending writes before the host lets the event loop end.
inline constexpr std::string_view before_exit_event = "before-exit";

inline constexpr std::array host_events{before_exit_event};

} // namespace zenlark
