#pragma once

#include "mail/smtp_server.hpp"
#include "store/store.hpp"

#include <functional>
#include <string>
#include <vector>

namespace zenlark::areas::inbox {

// One stored message, as those who react to new mail see it.
struct DeliveredMail {
    std::string tenant_id;
    std::string user_id;
    std::string message_id;
    std::string from_email;
    std::string subject;
    std::string text; // the text body, else the HTML body's text
};

// Called on an intake worker after the message is stored.
using MailListener = std::function<void(const DeliveredMail&)>;

// Where the SMTP intake hands its mail: it accepts the receiving addresses
// of the Gateway's users and stores one parsed copy per mailbox.
class Intake {
  public:
    Intake(store::Store& store, std::string inbox_domain);

    // Register before the intake starts serving.
    void on_delivered(MailListener listener);

    mail::MailHandlers handlers();

  private:
    bool accepts(const std::string& recipient);
    mail::Delivery deliver(const mail::Envelope& envelope, std::string_view raw);

    store::Store& m_store;
    std::string m_inbox_domain;
    std::vector<MailListener> m_listeners;
};

} // namespace zenlark::areas::inbox
