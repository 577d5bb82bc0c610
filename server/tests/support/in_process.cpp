#include "support/in_process.hpp"

#include "areas/tenants/table.hpp"
#include "auth/accounts.hpp"

#include <cctype>

namespace zenlark::fixture {

InProcessGateway::InProcessGateway(const std::filesystem::path& data_dir)
    : m_store(std::make_unique<store::Store>(data_dir)), m_settings(load_settings(data_dir)) {
    m_info.listen_origin = "http://127.0.0.1:8787";
}

std::string InProcessGateway::create_key(const std::string& tenant,
                                         const std::string& email) const {
    return m_store->write([&](store::Database& db) {
        auto tenant_id = areas::tenants::ensure_tenant(db, tenant);
        auto user = auth::ensure_user(db, tenant_id, email, "");
        return auth::create_api_key(db, tenant_id, user.id);
    });
}

HttpReply InProcessGateway::request(const std::string& method, const std::string& target,
                                    const std::map<std::string, std::string>& headers,
                                    const std::string& body) const {
    http::Request request;
    request.method = method;
    auto question = target.find('?');
    request.path = http::percent_decode(target.substr(0, question), false);
    if (question != std::string::npos)
        request.query = http::parse_form(target.substr(question + 1));
    for (const auto& [name, value] : headers)
        request.headers[name] = value;
    request.body = body;
    request.remote_address = "127.0.0.1";
    request.remote_is_loopback = true;

    api::Context context{*m_store, m_settings, m_info, std::nullopt};
    auto response = m_router.dispatch(request, context);
    HttpReply reply;
    reply.status = response.status;
    reply.body = response.body;
    reply.headers["content-type"] = response.content_type;
    for (const auto& [name, value] : response.headers) {
        std::string lower = name;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[lower] = value;
    }
    return reply;
}

} // namespace zenlark::fixture
