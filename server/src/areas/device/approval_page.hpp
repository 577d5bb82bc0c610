#pragma once

#include <string>

namespace zenlark::areas::device {

struct ApprovalForm {
    std::string user_code;
    std::string client_name; // empty when the code is unknown
    std::string name;
    std::string email;
    bool ask_admin_password = false;
    std::string error;  // shown above the form
    std::string notice; // replaces the form (e.g. after approval)
};

// The browser page where a person approves a device sign-in. All values are
// escaped; the page loads nothing from elsewhere.
std::string render_approval_page(const ApprovalForm& form);

} // namespace zenlark::areas::device
