#include "plugins/updater/update_logic.hpp"

namespace zenlark {

// Windows' own cryptography (CNG) has no Ed25519 and Debian ships no MinGW
// build of a library that has, so this build cannot check a package: an
// unchecked one is never installed.
Result<> verify_signature(std::string_view, std::string_view, std::string_view) {
    return Error{"this build cannot check update signatures; the update was not installed"};
}

} // namespace zenlark
