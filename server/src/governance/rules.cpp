/*
 * Builds the six built-in data-loss rules once, on first use, and looks them up by id. Each rule
 * pairs an RE2 pattern with a hand-computed upper bound on match length, which stream holding
 * relies on. A rule can also carry an extra check on the matched text; card numbers must pass a
 * Luhn sum. A pattern that fails to compile throws logic_error out of the first rules() call.
 */
#include "governance/rules.hpp"

#include <stdexcept>

namespace zenlark::governance {

namespace {

// Walks the digits right to left, skipping separators, doubling every second one and taking 9 off
// a double above 9. It accepts only exactly 16 digits whose sum divides by 10: 4111 1111 1111 1111
// gives 8 + 7×2 + 8×1 = 30, so it passes.
bool luhn_valid(std::string_view match) {
    int sum = 0;
    int digits = 0;
    for (auto it = match.rbegin(); it != match.rend(); ++it) {
        if (*it < '0' || *it > '9')
            continue;
        int digit = *it - '0';
        if (digits++ % 2 == 1) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    return digits == 16 && sum % 10 == 0;
}

Rule make_rule(std::string id, std::string name, const char* pattern, size_t longest,
               bool (*accepts)(std::string_view) = nullptr) {
    RE2::Options options;
    // A bad pattern is reported through the thrown exception instead of RE2's own log.
    options.set_log_errors(false);
    auto compiled = std::make_unique<RE2>(pattern, options);
    if (!compiled->ok())
        throw std::logic_error("data-loss rule " + id + ": " + compiled->error());
    return Rule{std::move(id), std::move(name), std::move(compiled), longest, accepts};
}

std::vector<Rule> build_rules() {
    std::vector<Rule> list;
    // 64 + 1 + 190 + 1 + 24 characters at most.
    list.push_back(make_rule(
        "email_pii", "Email address redaction",
        R"([A-Za-z0-9._%+\-]{1,64}@[A-Za-z0-9\-]{1,63}(?:\.[A-Za-z0-9\-]{1,63}){0,2}\.[A-Za-z]{2,24})",
        64 + 1 + 63 + 2 * 64 + 1 + 24));
    // 11 is the fixed length of ddd-dd-dddd.
    list.push_back(make_rule("ssn", "SSN detection", R"(\b\d{3}-\d{2}-\d{4}\b)", 11));
    // 19 is 16 digits plus three separators; separators are optional, and luhn_valid counts only
    // the digits either way.
    list.push_back(make_rule("credit_card", "Credit card redaction",
                             R"(\b\d{4}[ \-]?\d{4}[ \-]?\d{4}[ \-]?\d{4}\b)", 19, luhn_valid));
    // "+1 (555) 234-5678", "555.234.5678", "5552345678": 18 characters at most.
    list.push_back(make_rule(
        "phone", "Phone number redaction",
        R"((?:\+1[ .\-]?)?(?:\([2-9]\d{2}\) ?|\b[2-9]\d{2}[ .\-]?)[2-9]\d{2}[ .\-]?\d{4}\b)", 18));
    // 20 is the four-letter prefix plus 16 characters.
    list.push_back(
        make_rule("aws_key", "AWS key detection", R"(\b(?:AKIA|ASIA)[0-9A-Z]{16}\b)", 20));
    // Bearer credentials, the shapes of well-known secret keys, and secrets
    // written as "api_key: ..." or "token=...".
    list.push_back(make_rule(
        "api_secret", "API key / token detection",
        R"(\bBearer[ \t]{1,4}[A-Za-z0-9\-._~+/]{16,400}={0,2})"
        R"(|\b(?:sk|rk|pk)[-_](?:live|test|proj)[-_][A-Za-z0-9]{16,200})"
        R"(|\bsk-[A-Za-z0-9\-_]{20,200})"
        R"(|\bgh[pousr]_[A-Za-z0-9]{36,200})"
        R"(|\bxox[abprs]-[A-Za-z0-9\-]{10,200})"
        R"(|\bzl_live_[0-9a-f]{48})"
        R"(|(?i:\b(?:api[_\-]?key|secret|access[_\-]?token|auth[_\-]?token)["']?[ \t]{0,4}[:=][ \t]{0,4}["']?[A-Za-z0-9\-._~+/]{16,200}))",
        // "Bearer" + 4 blanks + 400 + "==".
        6 + 4 + 400 + 2));
    return list;
}

} // namespace

const std::vector<Rule>& rules() {
    // A function-local static is built once, even with concurrent first calls, and never modified,
    // so the Rule pointers that policies hold stay valid for the rest of the program.
    static const std::vector<Rule> list = build_rules();
    return list;
}

// Linear search by id; nullptr when no rule has that id.
const Rule* find_rule(std::string_view id) {
    for (const auto& rule : rules())
        if (rule.id == id)
            return &rule;
    return nullptr;
}

} // namespace zenlark::governance
