#include "api/router.hpp"
#include "chat/models.hpp"
#include "chat/relay.hpp"

namespace zenlark::areas {

using api::Access;
using api::Context;

void register_chat(api::Router& router) {
    // Public to the router: the relay authenticates and checks the budget
    // itself, before it opens the upstream call.
    router.add_streaming(
        "POST", "/v1/chat/completions", Access::Public,
        [](const http::Request& request, http::ResponseSink& sink, Context& ctx,
           boost::asio::any_io_executor blocking) {
            return chat::relay(request, sink, {ctx.store, ctx.settings, std::move(blocking)});
        });
    router.add("GET", "/v1/models", Access::Tenant, [](const http::Request&, Context& ctx) {
        http::Response response;
        response.body = chat::model_list(ctx.settings).dump();
        response.content_type = "application/json";
        return response;
    });
}

} // namespace zenlark::areas
