#pragma once

#include "support/test_database.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::fixture {

// A fresh directory under the system temp dir, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body); }
    std::string header(const std::string& lower_name) const {
        auto it = headers.find(lower_name);
        return it == headers.end() ? "" : it->second;
    }
};

// One blocking HTTP/1.1 request over a fresh loopback connection.
HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const std::map<std::string, std::string>& headers = {},
                       const std::string& body = {});

// A client connection whose bytes and timing the test controls.
class RawConnection {
  public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send(const std::string& bytes);
    // Everything received until the server closes the connection; nothing if
    // it is still open after `timeout`.
    std::optional<std::string> read_until_closed(std::chrono::milliseconds timeout);

  private:
    int m_fd;
};

// The real zenlark-gateway binary, serving on a free loopback port. Its
// standard error goes to `log` when given.
class GatewayProcess {
  public:
    explicit GatewayProcess(const std::filesystem::path& data_dir,
                            std::vector<std::string> extra_args = {},
                            const std::map<std::string, std::string>& env = {},
                            const std::filesystem::path& log = {});
    ~GatewayProcess();
    GatewayProcess(const GatewayProcess&) = delete;
    GatewayProcess& operator=(const GatewayProcess&) = delete;

    int port() const { return m_port; }
    int pid() const { return m_pid; }
    // SIGKILL without any chance to clean up.
    void kill_hard();
    // Runs `zenlark-gateway key create` and returns the printed key.
    static std::string create_key(const std::filesystem::path& data_dir,
                                  const std::string& tenant = "default",
                                  const std::string& email = "admin@localhost");

    HttpReply request(const std::string& method, const std::string& target,
                      const std::map<std::string, std::string>& headers = {},
                      const std::string& body = {}) const {
        return http_request(m_port, method, target, headers, body);
    }

  private:
    int m_pid = -1;
    int m_port = 0;
};

// Runs a command, returns its exit code and stdout.
std::pair<int, std::string> run_command(std::vector<std::string> argv,
                                        const std::string& stdin_text = {});

std::map<std::string, std::string> bearer(const std::string& key);

} // namespace zenlark::fixture
