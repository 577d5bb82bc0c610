/*
 * Turns raw mail bytes into a ParsedMessage with GMime and derives a preview line from the result.
 * parse_message initialises GMime once and builds a parser over an in-memory stream. It reads the
 * sender, subject and message id, then walks the parts with visit_part, which fills the first
 * plain and HTML bodies and collects the rest as attachments. unique_ptr deleters release each
 * GMime object on every return path. preview_of works only on the finished struct.
 */
#include "mail/mime.hpp"

#include "common/utf8.hpp"

#include <algorithm>
#include <gmime/gmime.h>
#include <memory>
#include <mutex>

namespace zenlark::mail {

namespace {

// Deleter that drops one GObject reference. A GObjectPtr therefore takes over the reference that a
// new or construct call returns.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFree>;

// std::call_once makes concurrent first callers run g_mime_init exactly once, and each waits until
// it is done.
void ensure_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A fresh decoder per call keeps one text's unfinished bytes from carrying into the next.
std::string valid_utf8(std::string_view bytes) {
    Utf8StreamDecoder decoder;
    return decoder.decode(bytes) + decoder.finish();
}

// Takes ownership of a g_malloc'd string, frees it on return, and maps null to an empty string.
std::string owned(char* text) {
    GString holder(text);
    return holder ? valid_utf8(holder.get()) : std::string{};
}

// Writes the part through its data wrapper into a memory stream, which undoes the transfer
// encoding (base64, quoted-printable). The bytes are copied out before the stream is released.
std::string decoded_bytes(GMimePart* part) {
    auto* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, memory.get());
    auto* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Bodies are the first text/plain and text/html leaves not marked as
// attachments; every other leaf (files, inline images) is an attachment.
void visit_part(GMimeObject*, GMimeObject* object, gpointer data) {
    // data is the ParsedMessage passed to g_mime_message_foreach. Containers are skipped because
    // foreach itself descends into their children.
    auto& message = *static_cast<ParsedMessage*>(data);
    if (!GMIME_IS_PART(object))
        return;
    auto* part = GMIME_PART(object);
    auto* type = g_mime_object_get_content_type(object);
    bool attachment = g_mime_part_is_attachment(part);
    if (!attachment && GMIME_IS_TEXT_PART(object)) {
        std::optional<std::string>* slot = nullptr;
        if (g_mime_content_type_is_type(type, "text", "html"))
            slot = &message.body_html;
        else if (g_mime_content_type_is_type(type, "text", "plain"))
            slot = &message.body_text;
        // A second text/plain or text/html leaf finds its slot already filled and falls through.
        // It is then kept as an attachment rather than lost.
        if (slot && !*slot) {
            *slot = owned(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
            return;
        }
    }
    Attachment file;
    const char* name = g_mime_part_get_filename(part);
    file.filename = name && *name ? valid_utf8(name) : "attachment";
    file.content_type = owned(g_mime_content_type_get_mime_type(type));
    file.content = decoded_bytes(part);
    message.attachments.push_back(std::move(file));
}

void read_sender(GMimeMessage* parsed, ParsedMessage& message) {
    auto* from = g_mime_message_get_from(parsed);
    if (!from || internet_address_list_length(from) == 0)
        return;
    // Only the first From entry counts. A group entry yields no email, but its name is still
    // taken.
    auto* address = internet_address_list_get_address(from, 0);
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
        message.from_email =
            valid_utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    const char* name = internet_address_get_name(address);
    if (name && *name)
        message.from_name = valid_utf8(name);
}

// Replaces each run of spaces, tabs, CR, LF and form feeds with one space and drops leading and
// trailing runs: "\n a\t\tb \n" gives "a b".
std::string collapse_space(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// Good enough for a preview line: markup and the content of style and script
// elements dropped, the five named entities a mail writer commonly uses decoded.
std::string strip_markup(std::string_view html) {
    std::string out;
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            out.push_back(html[i++]);
            continue;
        }
        // An unclosed "<" ends the text, so the rest is dropped.
        auto close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        auto tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        // A tag whose name starts with "style" or "script", in any case, skips everything up to
        // the next "</style" or "</script". The loop then consumes that closing tag as an ordinary
        // one.
        for (std::string_view skipped : {"style", "script"}) {
            if (tag.size() >= skipped.size() &&
                g_ascii_strncasecmp(tag.data(), skipped.data(), skipped.size()) == 0) {
                std::string end = "</" + std::string(skipped);
                auto found = std::search(html.begin() + static_cast<std::ptrdiff_t>(i), html.end(),
                                         end.begin(), end.end(), [](char a, char b) {
                                             return g_ascii_tolower(a) == g_ascii_tolower(b);
                                         });
                i = found == html.end() ? html.size() : static_cast<size_t>(found - html.begin());
            }
        }
        // Each tag becomes one space so that words on either side stay apart. collapse_space later
        // merges the runs.
        out.push_back(' ');
    }
    // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". Each search resumes one
    // past the replacement, so the character just written is not matched again.
    for (auto [entity, text] : {std::pair{"&nbsp;", " "},
                                {"&lt;", "<"},
                                {"&gt;", ">"},
                                {"&quot;", "\""},
                                {"&amp;", "&"}}) {
        std::string_view name = entity;
        for (auto at = out.find(name); at != std::string::npos; at = out.find(name, at + 1))
            out.replace(at, name.size(), text);
    }
    return out;
}

} // namespace

ParsedMessage parse_message(std::string_view raw) {
    ensure_initialised();
    ParsedMessage message;
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // construct_message gives null on input it cannot parse. The message then stays empty, which
    // keeps the never-fails contract.
    GObjectPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed)
        return message;
    read_sender(parsed.get(), message);
    if (const char* subject = g_mime_message_get_subject(parsed.get()))
        message.subject = valid_utf8(subject);
    if (const char* id = g_mime_message_get_message_id(parsed.get()))
        message.message_id = valid_utf8(id);
    g_mime_message_foreach(parsed.get(), visit_part, &message);
    return message;
}

std::optional<std::string> preview_of(const ParsedMessage& message) {
    constexpr size_t most = 200;
    std::string text;
    if (message.body_text)
        text = collapse_space(*message.body_text);
    if (text.empty() && message.body_html)
        text = collapse_space(strip_markup(*message.body_html));
    // A body that holds only white space collapses to nothing, so it yields no preview rather than
    // an empty one.
    if (text.empty())
        return std::nullopt;
    if (text.size() > most) {
        size_t cut = most;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the first byte
        // of a character. If bytes 199 to 201 form one character, cut becomes 199 and the extract
        // is 199 bytes plus "…".
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "…";
    }
    return text;
}

} // namespace zenlark::mail
