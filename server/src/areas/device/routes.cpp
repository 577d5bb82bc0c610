/*
 * Runs the device sign-in flow. A client starts it and receives a device code and a short user
 * code. A person opens the approval page, enters that code with a name and e-mail, and approves.
 * The client polls until it receives an API key. A code moves from pending to approved to
 * consumed, and expires after code_lifetime. approve binds the code to a tenant and user; the key
 * is created only at the poll that hands it out. Starts, pending codes, poll spacing and wrong
 * administrator passwords are each limited.
 */
#include "api/router.hpp"
#include "areas/device/address_limiter.hpp"
#include "areas/device/approval_page.hpp"
#include "areas/device/table.hpp"
#include "areas/tenants/table.hpp"
#include "auth/accounts.hpp"
#include "util/crypto.hpp"
#include "util/time.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace zenlark::areas {

using api::Access;
using api::Context;

namespace {

// Also sent to the client as expires_in, in seconds: 900.
constexpr auto code_lifetime = std::chrono::minutes(15);
// Sent to the client as its interval and quoted in the too-fast poll refusal.
constexpr int poll_interval_seconds = 2;
// Polls closer together than this are refused; the client's own period is
// at least the interval, so only a misbehaving client is slowed.
constexpr auto minimum_poll_gap = std::chrono::milliseconds(1000);
constexpr int max_password_failures_per_minute = 5;
// A person starts a sign-in now and then; a flood from one address is refused
// before it writes anything.
constexpr int max_starts_per_minute = 10;
// Codes waiting for approval across all clients; each is a row until it expires.
constexpr size_t max_pending_codes = 1000;

bool expired(const device::DeviceCode& code) {
    // The <= makes a code dead at the instant expires_at is reached.
    return code.expires_at <= util::now_iso();
}

// Own origin of the Gateway as the browser sees it: the configured public URL,
// else the Host the request was sent to (only host-name characters accepted).
std::string own_origin(const http::Request& request, const Context& ctx) {
    if (!ctx.settings.public_url.empty())
        return ctx.settings.public_url;
    auto host = request.header("Host");
    // Only letters, digits, dots, hyphens, colons and brackets are allowed (a port or IPv6
    // literal); anything else, an empty Host or one of 256 characters or more falls back to the
    // listen origin.
    bool plausible = !host.empty() && host.size() < 256;
    for (char c : host)
        plausible = plausible && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                  c == '-' || c == ':' || c == '[' || c == ']');
    return plausible ? "http://" + host : ctx.server.listen_origin;
}

http::Response retry_later(int status, std::string message, std::chrono::seconds wait) {
    auto response = http::text_error(status, std::move(message));
    response.headers["Retry-After"] = std::to_string(wait.count());
    return response;
}

device::AddressLimiter& starts() {
    // One limiter shared by all start requests, created on first use.
    static device::AddressLimiter limiter(max_starts_per_minute, std::chrono::minutes(1));
    return limiter;
}

http::Response start(const http::Request& request, Context& ctx) {
    // take counts the attempt before the body is checked, so malformed bodies also use up the
    // address's ten starts a minute.
    if (auto wait = starts().take(request.remote_address); wait.count() > 0)
        return retry_later(429, "Too many sign-ins started from this address: wait a minute", wait);
    std::string client_name = "Unknown client";
    // An empty body is allowed and keeps the default client name, as does an empty clientName.
    if (!request.body.empty()) {
        auto parsed = http::parse_json_object(request);
        if (auto* failure = std::get_if<http::Response>(&parsed))
            return *failure;
        const auto& body = std::get<nlohmann::json>(parsed);
        if (body.contains("clientName")) {
            // size() counts bytes, so the 100 limit is in bytes.
            if (!body["clientName"].is_string() ||
                body["clientName"].get<std::string>().size() > 100)
                return http::text_error(400, "clientName must be a text of at most 100 characters");
            if (!body["clientName"].get<std::string>().empty())
                client_name = body["clientName"];
        }
    }
    // Count and insert share one write call; at 1000 pending codes nothing is written and the 503
    // asks for a retry after 60 s.
    auto code = ctx.store.write([&](store::Database& db) -> std::optional<device::NewDeviceCode> {
        if (device::count_pending_codes(db) >= max_pending_codes)
            return std::nullopt;
        return device::create_device_code(db, client_name, code_lifetime);
    });
    if (!code)
        return retry_later(503, "Too many sign-ins are waiting for approval: try again later",
                           std::chrono::seconds(60));
    // The link opens the approval page with the user code already filled in.
    auto uri = own_origin(request, ctx) + "/auth/device?user_code=" + code->user_code;
    return http::json_data({{"device_code", code->device_code},
                            {"user_code", code->user_code},
                            {"verification_uri", uri},
                            {"interval", poll_interval_seconds},
                            {"expires_in", std::chrono::seconds(code_lifetime).count()}});
}

http::Response poll(const http::Request& request, Context& ctx) {
    auto parsed = http::parse_json_object(request);
    if (auto* failure = std::get_if<http::Response>(&parsed))
        return *failure;
    const auto& body = std::get<nlohmann::json>(parsed);
    if (!body.contains("device_code") || !body["device_code"].is_string())
        return http::text_error(400, "device_code is required");
    std::string device_code = body["device_code"];

    // All reads and updates of a poll run in one write call, so the key's creation and the code's
    // consumption go together.
    return ctx.store.write([&](store::Database& db) {
        auto code = device::find_device_code(db, device_code);
        if (!code)
            return http::text_error(404, "Unknown device code");
        // A consumed code is as dead as an expired one: the key was handed out once.
        if (expired(*code) || code->status == "consumed")
            return http::text_error(410, "Sign-in link expired");
        auto now = util::Clock::now();
        // A poll within minimum_poll_gap of the last recorded one is refused and does not move
        // last_poll_at, so waiting the full gap after the last accepted poll lets the next one
        // pass.
        if (code->last_poll_at && *code->last_poll_at > util::iso_time(now - minimum_poll_gap))
            return http::text_error(429, "Polling too fast: wait " +
                                             std::to_string(poll_interval_seconds) +
                                             " seconds between polls");
        // Every accepted poll records its time, whether the code is pending or approved.
        device::record_poll(db, code->id, util::iso_time(now));
        if (code->status != "approved")
            return http::json_data({{"status", "pending"}});

        // The key is made at hand-over so its text is never stored.
        auto user = auth::find_user(db, *code->tenant_id, *code->user_id);
        // A user no longer found ends the sign-in as expired instead of issuing a key.
        if (!user)
            return http::text_error(410, "Sign-in link expired");
        auto key = auth::create_api_key(db, *code->tenant_id, user->id);
        // Consuming the code right after creating the key makes every later poll get 410, so the
        // key is handed out once.
        device::mark_consumed(db, code->id);
        return http::json_data(
            {{"status", "approved"}, {"api_key", key}, {"user", auth::to_json(*user)}});
    });
}

// On loopback only the Gateway's own origins: a page on a domain that resolves
// to 127.0.0.1 posts with its own origin. Off loopback the Host may be any name
// the Gateway is reached by, and approving there needs the administrator password.
bool trusted_origin(const std::string& origin, const http::Request& request, const Context& ctx) {
    // The listen origin and the configured own origins are accepted whether or not the Gateway is
    // on loopback.
    const auto& own = ctx.server.own_origins;
    if (origin == ctx.server.listen_origin ||
        std::find(own.begin(), own.end(), origin) != own.end())
        return true;
    return !ctx.server.listens_on_loopback && origin == own_origin(request, ctx);
}

bool needs_admin_password(const Context& ctx) {
    return !ctx.server.listens_on_loopback;
}

http::Response page(const http::Request& request, Context& ctx) {
    device::ApprovalForm form;
    // The code is normalised before it is looked up and before it is shown back in the form.
    form.user_code = device::normalise_user_code(request.query_value("user_code"));
    form.ask_admin_password = needs_admin_password(ctx);
    if (!form.user_code.empty()) {
        auto code = ctx.store.read(
            [&](store::Database& db) { return device::find_user_code(db, form.user_code); });
        // Only a pending, unexpired code shows its client name; approved, consumed or expired
        // codes show the error with the code still filled in.
        if (code && code->status == "pending" && !expired(*code))
            form.client_name = code->client_name;
        else
            form.error = "This code is unknown or has expired. Start the sign-in again.";
    }
    return http::html(device::render_approval_page(form));
}

// Failed administrator passwords per client address, per minute.
device::AddressLimiter& password_failures() {
    // One limiter for all approval posts, created on first use: five wrong passwords per address
    // per minute.
    static device::AddressLimiter limiter(max_password_failures_per_minute,
                                          std::chrono::minutes(1));
    return limiter;
}

bool plausible_email(const std::string& email) {
    auto at = email.find('@');
    // Shape checks only: one @, neither first nor last, at most 254 bytes; e.g. "a@b" passes,
    // while "@b", "a@" and "a@b@c" fail.
    if (email.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    // Any whitespace or control character anywhere rejects the address.
    for (char c : email)
        if (std::isspace(static_cast<unsigned char>(c)) ||
            std::iscntrl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string trimmed(const std::string& text) {
    // Strips spaces, tabs, CR and LF at both ends; all-blank text becomes empty, which the name
    // check then refuses.
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

http::Response approve(const http::Request& request, Context& ctx) {
    // A form posted from another site must not approve anything.
    auto origin = request.header("Origin");
    // Only a present Origin that is not trusted is refused; a post without an Origin header goes
    // on to the checks below.
    if (!origin.empty() && !trusted_origin(origin, request, ctx))
        return http::text_error(403, "Approvals must come from this Gateway's own page");

    auto fields = http::parse_form(request.body);
    device::ApprovalForm form;
    form.user_code = device::normalise_user_code(fields["user_code"]);
    form.name = trimmed(fields["name"]);
    form.email = trimmed(fields["email"]);
    form.ask_admin_password = needs_admin_password(ctx);
    // Re-renders the page with the typed values and the error, under the given status.
    auto fail = [&](int status, std::string message) {
        form.error = std::move(message);
        return http::html(device::render_approval_page(form), status);
    };

    // The name limit is counted in bytes.
    if (form.name.empty() || form.name.size() > 100)
        return fail(400, "Enter your name (at most 100 characters).");
    if (!plausible_email(form.email))
        return fail(400, "Enter a valid e-mail address.");
    if (form.ask_admin_password) {
        // With no password hash configured, every approval off loopback is refused.
        if (!ctx.settings.admin_password_hash)
            return fail(403, "Approvals are disabled until an administrator password is set "
                             "(zenlark-gateway admin set-password).");
        // The wait is checked before verifying and only wrong passwords are recorded, so after
        // five wrong ones in a minute even the right password is refused until the oldest failure
        // leaves the window.
        if (password_failures().wait(request.remote_address).count() > 0)
            return fail(429, "Too many wrong passwords. Wait a minute and try again.");
        if (!util::verify_password(fields["admin_password"], *ctx.settings.admin_password_hash)) {
            password_failures().record(request.remote_address);
            return fail(403, "The administrator password is not correct.");
        }
    }

    std::string outcome = ctx.store.write([&](store::Database& db) -> std::string {
        // The code is looked up again inside the write, as it may have been approved or have
        // expired since the page was shown.
        auto code = device::find_user_code(db, form.user_code);
        if (!code || code->status != "pending" || expired(*code))
            return "This code is unknown or has expired. Start the sign-in again.";
        // Every device sign-in goes to the tenant named in settings, created if it does not exist
        // yet.
        auto tenant_id = tenants::ensure_tenant(db, ctx.settings.device_tenant);
        // The name typed on the page names a new user; it never renames one.
        auto user =
            auth::ensure_user(db, tenant_id, form.email, form.name, auth::ExistingUser::KeepName);
        // Approval stores tenant and user on the code; the client's next poll then creates the
        // key.
        device::approve_device_code(db, code->id, tenant_id, user.id);
        form.client_name = code->client_name;
        return {};
    });
    // An unusable code answers 410 with the form shown again.
    if (!outcome.empty())
        return fail(410, outcome);
    // client_name comes from the code just approved, so the notice names that client.
    form.notice = "Approved. " + form.client_name + " is now signed in; you can close this page.";
    return http::html(device::render_approval_page(form));
}

} // namespace

void register_device(api::Router& router) {
    // All four routes are public: poll answers only for a known device code, and approval off
    // loopback needs the administrator password.
    router.add("POST", "/auth/device/start", Access::Public, start);
    router.add("POST", "/auth/device/poll", Access::Public, poll);
    router.add("GET", "/auth/device", Access::Public, page);
    router.add("POST", "/auth/device", Access::Public, approve);
}

} // namespace zenlark::areas
