// HTTP for the updater through libsoup, which WebKitGTK already brings along.
#include <libsoup/soup.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "plugins/updater/updater_plugin.hpp"

namespace zenlark {

namespace {

// 512 MiB, that is 536,870,912 bytes.
constexpr std::size_t max_download = 512 * 1024 * 1024;

// Frees the GError on return and falls back to the given text when libsoup left none.
std::string take_error(GError* error, const char* fallback) {
    GlibPtr<GError, g_error_free> const owned(error);
    return owned ? owned->message : fallback;
}

class SoupHttpClient final : public HttpClient {
  public:
    SoupHttpClient() : m_session(GObjectPtr<SoupSession>::adopt(soup_session_new())) {
        // The timeout is in seconds and applies to every request made through this session.
        soup_session_set_timeout(m_session.get(), 60);
    }

    // The HTTP status is returned as is, so a 404 or 500 comes back as a response with a body and
    // not as an Error.
    Result<HttpResponse>
    get(const std::string& url,
        const std::function<void(std::size_t, std::size_t)>& progress) override {
        auto const message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
        if (!message)
            return Error{"not a valid address: " + url};
        GError* error = nullptr;
        auto const stream = GObjectPtr<GInputStream>::adopt(
            soup_session_send(m_session.get(), message.get(), nullptr, &error));
        if (!stream)
            return Error{take_error(error, "request failed")};
        HttpResponse response{static_cast<int>(soup_message_get_status(message.get())), {}};
        // A missing or negative length becomes 0, so progress callers must accept a total of 0.
        auto const total = static_cast<std::size_t>(
            std::max<goffset>(0, soup_message_headers_get_content_length(
                                     soup_message_get_response_headers(message.get()))));
        char buffer[65536];
        for (;;) {
            gssize const count =
                g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, &error);
            if (count < 0)
                return Error{take_error(error, "read failed")};
            if (count == 0)
                return response;
            response.body.append(buffer, static_cast<std::size_t>(count));
            // Checked after appending, so the body may pass the cap by at most one 64 KiB buffer
            // before the download is refused.
            if (response.body.size() > max_download)
                return Error{"the download is too large"};
            if (progress)
                progress(total, static_cast<std::size_t>(count));
        }
    }

  private:
    GObjectPtr<SoupSession> m_session;
};

} // namespace

std::unique_ptr<HttpClient> make_http_client() {
    return std::make_unique<SoupHttpClient>();
}

} // namespace zenlark
