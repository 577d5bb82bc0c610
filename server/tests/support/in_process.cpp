#include "support/in_process.hpp"

#include "areas/tenants/table.hpp"
#include "auth/accounts.hpp"
#include "common/percent_decoding.hpp"
#include "runner/run_kind.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cctype>

namespace zenlark::fixture {

InProcessGateway::InProcessGateway(const std::filesystem::path& data_dir)
    : m_store(std::make_unique<store::Store>(test_database(data_dir))),
      m_settings(load_settings(data_dir)),
      m_runs(std::make_unique<runner::RunQueue>(*m_store, m_settings, runner::standard_run_kinds(),
                                                2)) {
    m_info.listen_origin = "http://127.0.0.1:8787";
    m_runs->start();
}

InProcessGateway::~InProcessGateway() {
    m_runs->stop();
}

namespace {
// Waits on a context of its own, which runs one handler at a time as
// PendingReply asks and lives until the reply has come.
http::Response settle(api::Reply reply) {
    if (auto* now = std::get_if<http::Response>(&reply))
        return std::move(*now);
    boost::asio::io_context waiter;
    auto pending = std::get<std::shared_ptr<http::PendingReply>>(std::move(reply));
    auto result = boost::asio::co_spawn(waiter, pending->wait(), boost::asio::use_future);
    waiter.run();
    return result.get().value();
}
} // namespace

std::string InProcessGateway::create_key(const std::string& tenant,
                                         const std::string& email) const {
    return m_store->write([&](store::Database& db) {
        auto tenant_id = areas::tenants::ensure_tenant(db, tenant);
        auto user = auth::ensure_user(db, tenant_id, email, "", auth::ExistingUser::KeepName);
        return auth::create_api_key(db, tenant_id, user.id);
    });
}

HttpReply InProcessGateway::request(const std::string& method, const std::string& target,
                                    const std::map<std::string, std::string>& headers,
                                    const std::string& body) const {
    http::Request request;
    request.method = method;
    auto question = target.find('?');
    request.path = percent_decode(target.substr(0, question));
    if (question != std::string::npos)
        request.query = http::parse_form(target.substr(question + 1));
    for (const auto& [name, value] : headers)
        request.headers[name] = value;
    request.body = body;
    request.remote_address = "127.0.0.1";
    request.remote_is_loopback = true;

    api::Context context{*m_store, m_settings, m_info, *m_runs, std::nullopt};
    auto response = settle(m_router.dispatch(request, context));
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
