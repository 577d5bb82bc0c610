#include "chat/address_scope.hpp"

#include <array>
#include <cstdint>

namespace zenlark::chat {

namespace {
struct Block {
    uint32_t network;
    int prefix;
};

constexpr std::array<Block, 15> non_public_v4 = {{
    {0x00000000, 8},  // "this network"
    {0x0A000000, 8},  // private
    {0x64400000, 10}, // shared address space (carrier NAT)
    {0x7F000000, 8},  // loopback
    {0xA9FE0000, 16}, // link-local, cloud metadata services
    {0xAC100000, 12}, // private
    {0xC0000000, 24}, // protocol assignments
    {0xC0000200, 24}, // documentation
    {0xC0A80000, 16}, // private
    {0xC6120000, 15}, // benchmarking
    {0xC6336400, 24}, // documentation
    {0xCB007100, 24}, // documentation
    {0xE0000000, 4},  // multicast
    {0xF0000000, 4},  // reserved, broadcast
    {0x58636300, 24}, // 6to4 relay anycast
}};

bool is_public_v4(uint32_t value) {
    for (const auto& block : non_public_v4) {
        uint32_t mask = ~uint32_t{0} << (32 - block.prefix);
        if ((value & mask) == block.network)
            return false;
    }
    return true;
}

uint32_t v4_at(const boost::asio::ip::address_v6::bytes_type& bytes, size_t offset) {
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
           uint32_t{bytes[offset + 2]} << 8 | uint32_t{bytes[offset + 3]};
}

bool starts_with(const boost::asio::ip::address_v6::bytes_type& bytes,
                 std::initializer_list<uint8_t> prefix) {
    size_t i = 0;
    for (auto byte : prefix)
        if (bytes[i++] != byte)
            return false;
    return true;
}

bool is_public_v6(const boost::asio::ip::address_v6& address) {
    const auto bytes = address.to_bytes();
    if (address.is_v4_mapped())
        return is_public_v4(v4_at(bytes, 12));
    // ::/96 holds the unspecified and loopback addresses and the old
    // IPv4-compatible form.
    if (starts_with(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        return false;
    if (starts_with(bytes, {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}))
        return is_public_v4(v4_at(bytes, 12)); // NAT64
    if (starts_with(bytes, {0x20, 0x02}))
        return is_public_v4(v4_at(bytes, 2)); // 6to4
    if ((bytes[0] & 0xfe) == 0xfc)            // unique local
        return false;
    if (bytes[0] == 0xfe && (bytes[1] & 0xc0) >= 0x80) // link-local and old site-local
        return false;
    if (bytes[0] == 0xff) // multicast
        return false;
    return !starts_with(bytes, {0x20, 0x01, 0x0d, 0xb8}); // documentation
}
} // namespace

bool is_public_address(const boost::asio::ip::address& address) {
    return address.is_v4() ? is_public_v4(address.to_v4().to_uint())
                           : is_public_v6(address.to_v6());
}

} // namespace zenlark::chat
