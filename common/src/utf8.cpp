/*
 * Validates UTF-8 incrementally. Each decode call first prepends the bytes held back by the
 * previous call. It then copies whole well-formed sequences and replaces malformed bytes with
 * U+FFFD. An incomplete but so-far valid sequence at the very end is kept in m_pending for the
 * next call, and finish reports such a leftover as a single U+FFFD. The lead byte decides the
 * length, valid_second narrows the second byte, and later bytes need only be continuation bytes.
 */
#include "common/utf8.hpp"

namespace zenlark {

// The UTF-8 encoding of U+FFFD, appended once for each rejected byte or broken prefix.
static constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the sequence a lead byte announces, or 0 when it cannot start one.
static std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Continuation bytes 0x80–0xBF, the overlong leads 0xC0–0xC1 and the bytes 0xF5–0xFF all land
    // here and become one U+FFFD each.
    return 0;
}

// Whether `next` may follow `lead` as the second byte (rules out overlongs and surrogates).
static bool valid_second(unsigned char lead, unsigned char next) {
    if (lead == 0xE0)
        return next >= 0xA0 && next <= 0xBF;
    if (lead == 0xED)
        return next >= 0x80 && next <= 0x9F;
    if (lead == 0xF0)
        return next >= 0x90 && next <= 0xBF;
    if (lead == 0xF4)
        return next >= 0x80 && next <= 0x8F;
    return next >= 0x80 && next <= 0xBF;
}

std::string Utf8StreamDecoder::decode(std::string_view bytes) {
    // A moved-from string is in an unspecified state, so it is cleared before it can be refilled.
    std::string input = std::move(m_pending);
    m_pending.clear();
    input.append(bytes);

    std::string out;
    out.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        auto const lead = static_cast<unsigned char>(input[i]);
        std::size_t const length = sequence_length(lead);
        if (length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        if (length == 1) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // valid counts the bytes accepted so far, the lead included.
        std::size_t valid = 1;
        while (valid < length && i + valid < input.size()) {
            auto const next = static_cast<unsigned char>(input[i + valid]);
            bool const ok = valid == 1 ? valid_second(lead, next) : (next & 0xC0) == 0x80;
            if (!ok)
                break;
            ++valid;
        }
        if (valid == length) {
            out.append(input, i, length);
            i += length;
        } else if (i + valid == input.size()) {
            m_pending.assign(input, i, valid); // the rest arrives with the next read
            break;
        } else {
            // Only the valid prefix is skipped, and the byte that broke it is read again as a new
            // lead. So "\xE2\x82A" gives one U+FFFD followed by "A".
            out += replacement;
            i += valid;
        }
    }
    return out;
}

std::string Utf8StreamDecoder::finish() {
    // However many bytes were pending, a single U+FFFD stands for them.
    bool const unfinished = !m_pending.empty();
    m_pending.clear();
    return unfinished ? std::string(replacement) : std::string();
}

} // namespace zenlark
