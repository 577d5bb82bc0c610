/*
 * Renders the device sign-in approval page as one self-contained HTML string with inline styles,
 * passing every form value through html_escape. A non-empty notice cuts the page short: it then
 * holds only the heading and that message. Otherwise the page shows either the requesting client
 * with its code or a prompt to enter one, then an optional error. Below that is a form posting
 * user_code, name, email and, when asked, the administrator password back to /auth/device.
 */
#include "areas/device/approval_page.hpp"

#include "http/message.hpp"

namespace zenlark::areas::device {

std::string render_approval_page(const ApprovalForm& form) {
    using http::html_escape;
    std::string page = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Approve sign-in · Zenlark Gateway</title>
<style>
body{font-family:system-ui,sans-serif;background:#05080c;color:#e6edf3;display:flex;justify-content:center;padding:48px 16px;margin:0}
main{background:#0f1720;border:1px solid #1f2a37;border-radius:12px;padding:32px;max-width:420px;width:100%}
h1{font-size:20px;margin:0 0 8px}
p{color:#9fb0c3;line-height:1.5}
.code{font-family:ui-monospace,monospace;font-size:28px;letter-spacing:4px;text-align:center;background:#05080c;border-radius:8px;padding:12px;margin:16px 0}
label{display:block;font-size:13px;color:#9fb0c3;margin:12px 0 4px}
input{width:100%;box-sizing:border-box;padding:10px;border-radius:6px;border:1px solid #1f2a37;background:#05080c;color:#e6edf3;font-size:15px}
button{margin-top:20px;width:100%;padding:12px;border:0;border-radius:6px;background:#0f6e56;color:#fff;font-size:15px;cursor:pointer}
.error{background:#3b1114;color:#ffb4b4;border-radius:6px;padding:10px}
.ok{background:#0d2b22;color:#9be3c6;border-radius:6px;padding:10px}
</style></head><body><main>
<h1>Approve sign-in</h1>
)";
    if (!form.notice.empty()) {
        // The notice takes precedence over error and client name, and no form is rendered after
        // it.
        page += "<p class=\"ok\" role=\"status\">" + html_escape(form.notice) + "</p>";
        return page + "</main></body></html>\n";
    }
    // The routes set client_name only for a pending, unexpired code, so the code box appears just
    // then; otherwise the visitor is asked to type the code.
    if (!form.client_name.empty())
        page += "<p><strong>" + html_escape(form.client_name) +
                "</strong> asks to connect to this Gateway. Check that it shows the same "
                "code:</p>\n<div class=\"code\" id=\"shown-code\">" +
                html_escape(form.user_code) + "</div>\n";
    else
        page += "<p>Enter the code shown by the application.</p>\n";
    if (!form.error.empty())
        page += "<p class=\"error\" role=\"alert\">" + html_escape(form.error) + "</p>\n";
    // Entered values are echoed back so a failed submit keeps what was typed, while the password
    // field is never given a value; maxlength 100 and 254 match the server's name and e-mail
    // limits, which are still checked on post.
    page += R"(<form method="post" action="/auth/device">
<label for="user_code">Code</label>
<input id="user_code" name="user_code" required autocomplete="off" value=")" +
            html_escape(form.user_code) + R"(">
<label for="name">Your name</label>
<input id="name" name="name" required maxlength="100" autocomplete="name" value=")" +
            html_escape(form.name) + R"(">
<label for="email">E-mail</label>
<input id="email" name="email" type="email" required maxlength="254" autocomplete="email" value=")" +
            html_escape(form.email) + "\">\n";
    if (form.ask_admin_password)
        page += R"(<label for="admin_password">Administrator password</label>
<input id="admin_password" name="admin_password" type="password" required autocomplete="current-password">
)";
    page += R"(<button type="submit" id="approve">Approve</button>
</form></main></body></html>
)";
    return page;
}

} // namespace zenlark::areas::device
