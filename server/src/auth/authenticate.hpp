#pragma once

#include "auth/accounts.hpp"
#include "http/message.hpp"
#include "store/store.hpp"

#include <variant>

namespace zenlark::auth {

// Checks "Authorization: Bearer <key>" against the store. Returns the caller
// or the 401 response to answer.
std::variant<Principal, http::Response> authenticate(const http::Request& request,
                                                     store::Store& store);

} // namespace zenlark::auth
