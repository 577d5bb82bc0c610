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

// Drops a key this process revoked from the cache of known keys, so that its
// revocation holds at once here (other processes see it within the cache's
// life).
void forget_key(const std::string& key_hash);

} // namespace zenlark::auth
