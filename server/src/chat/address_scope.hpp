#pragma once

#include <boost/asio/ip/address.hpp>

namespace zenlark::chat {

// Which addresses an outgoing connection may reach. A URL a tenant member
// names must not become a way into the Gateway's own network, so such calls
// reach public addresses only unless the deployment allows private ones.
enum class AddressScope { Any, PublicOnly };

// Whether `address` is reachable on the public internet: not loopback,
// private, link-local, shared (carrier NAT), multicast, reserved or set aside
// for documentation, in IPv4 or IPv6 (mapped and NAT64 forms judged by the
// IPv4 address they carry).
bool is_public_address(const boost::asio::ip::address& address);

} // namespace zenlark::chat
