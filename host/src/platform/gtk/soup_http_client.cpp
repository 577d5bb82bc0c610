// HTTP for the updater through libsoup, which WebKitGTK already brings along.
#include <libsoup/soup.h>

#include "plugins/updater/updater_plugin.hpp"

namespace zenlark {

namespace {

constexpr std::size_t max_download = 512 * 1024 * 1024;

class SoupHttpClient final : public HttpClient {
  public:
    SoupHttpClient() : m_session(soup_session_new()) { soup_session_set_timeout(m_session, 60); }
    ~SoupHttpClient() override { g_object_unref(m_session); }

    Result<HttpResponse>
    get(const std::string& url,
        const std::function<void(std::size_t, std::size_t)>& progress) override {
        SoupMessage* message = soup_message_new("GET", url.c_str());
        if (!message)
            return Error{"not a valid address: " + url};
        GError* error = nullptr;
        GInputStream* stream = soup_session_send(m_session, message, nullptr, &error);
        if (!stream) {
            std::string const text = error ? error->message : "request failed";
            g_clear_error(&error);
            g_object_unref(message);
            return Error{text};
        }
        HttpResponse response{static_cast<int>(soup_message_get_status(message)), {}};
        auto const total = static_cast<std::size_t>(std::max<goffset>(
            0,
            soup_message_headers_get_content_length(soup_message_get_response_headers(message))));
        char buffer[65536];
        Result<HttpResponse> result = response;
        for (;;) {
            gssize const count =
                g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
            if (count < 0) {
                result = Error{error ? error->message : "read failed"};
                g_clear_error(&error);
                break;
            }
            if (count == 0) {
                result = std::move(response);
                break;
            }
            response.body.append(buffer, static_cast<std::size_t>(count));
            if (response.body.size() > max_download) {
                result = Error{"the download is too large"};
                break;
            }
            if (progress)
                progress(total, static_cast<std::size_t>(count));
        }
        g_object_unref(stream);
        g_object_unref(message);
        return result;
    }

  private:
    SoupSession* m_session;
};

} // namespace

std::unique_ptr<HttpClient> make_http_client() {
    return std::make_unique<SoupHttpClient>();
}

} // namespace zenlark
