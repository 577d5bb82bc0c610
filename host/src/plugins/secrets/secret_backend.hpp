#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace zenlark {

// Where secrets live. Implementations never log or print a secret's value.
class SecretBackend {
  public:
    virtual ~SecretBackend() = default;
    virtual Result<std::optional<std::string>> get(const std::string& name) = 0;
    virtual Result<> set(const std::string& name, const std::string& value) = 0;
    virtual Result<> remove(const std::string& name) = 0;
};

// For runs without a secret service: gone when the host exits.
class MemorySecretBackend final : public SecretBackend {
  public:
    Result<std::optional<std::string>> get(const std::string& name) override;
    Result<> set(const std::string& name, const std::string& value) override;
    Result<> remove(const std::string& name) override;

  private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

// The operating system's secret service, or null when none answers. May block:
// call off the main thread. Defined by the platform layer.
std::unique_ptr<SecretBackend> connect_system_secret_backend();

} // namespace zenlark
