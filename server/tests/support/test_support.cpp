#include "support/test_support.hpp"

#include "support/child_start.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zenlark::fixture {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

TempDir::TempDir() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("zenlark-gateway-test-" + std::to_string(random()) + std::to_string(getpid()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const std::map<std::string, std::string>& headers, const std::string& body) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(port)));
    bhttp::request<bhttp::string_body> request{bhttp::string_to_verb(method), target, 11};
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    if (!body.empty() || method == "POST" || method == "PUT")
        request.prepare_payload();
    beast::error_code ec;
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // A server that never answers fails the test instead of hanging it.
    stream.expires_after(std::chrono::seconds(30));
    bhttp::async_write(stream, request, [&](beast::error_code, size_t) {
        // A server may refuse before reading everything; its reply still counts.
        bhttp::async_read(stream, buffer, parser,
                          [&](beast::error_code read, size_t) { ec = read; });
    });
    ioc.run();
    if (ec && ec != bhttp::error::end_of_stream)
        throw std::runtime_error("http read: " + ec.message());
    HttpReply reply;
    reply.status = static_cast<int>(parser.get().result_int());
    for (const auto& field : parser.get()) {
        std::string name(field.name_string());
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(field.value());
    }
    reply.body = parser.get().body();
    return reply;
}

std::pair<int, std::string> run_command(std::vector<std::string> argv,
                                        const std::string& stdin_text) {
    auto args = null_terminated(argv);
    int out_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(in_pipe[0], STDIN_FILENO);
        close(out_pipe[0]);
        close(in_pipe[1]);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(in_pipe[0]);
    if (!stdin_text.empty())
        (void)!write(in_pipe[1], stdin_text.data(), stdin_text.size());
    close(in_pipe[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string GatewayProcess::create_key(const std::filesystem::path& data_dir,
                                       const std::string& tenant, const std::string& email) {
    std::vector<std::string> argv = {
        ZENLARK_GATEWAY_BIN, "key",  "create",  "--data", data_dir.string(),
        "--tenant",          tenant, "--email", email};
    auto database = database_arguments(data_dir);
    argv.insert(argv.end(), database.begin(), database.end());
    auto [code, output] = run_command(argv);
    if (code != 0)
        throw std::runtime_error("key create failed");
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output.substr(output.rfind('\n') + 1);
}

RawConnection::RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("connect to 127.0.0.1:" + std::to_string(port));
}

RawConnection::~RawConnection() {
    ::close(m_fd);
}

void RawConnection::send(const std::string& bytes) {
    if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("send");
}

std::optional<std::string> RawConnection::read_until_closed(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        auto n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) // closed (or reset)
            return received;
        received.append(buffer, static_cast<size_t>(n));
    }
}

GatewayProcess::GatewayProcess(const std::filesystem::path& data_dir,
                               std::vector<std::string> extra_args,
                               const std::map<std::string, std::string>& env,
                               const std::filesystem::path& log) {
    std::vector<std::string> argv = {ZENLARK_GATEWAY_BIN, "serve",  "--listen",
                                     "127.0.0.1:0",       "--data", data_dir.string()};
    auto database = database_arguments(data_dir);
    argv.insert(argv.end(), database.begin(), database.end());
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    auto started = start_child(std::move(argv), environment_with(env), log);
    m_pid = started.pid;
    constexpr std::string_view prefix = "listening on http://";
    if (started.first_line.rfind(prefix, 0) != 0) {
        kill_hard();
        throw std::runtime_error("gateway did not start: " + started.first_line);
    }
    m_port = std::stoi(started.first_line.substr(started.first_line.rfind(':') + 1));
}

void GatewayProcess::kill_hard() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

GatewayProcess::~GatewayProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::map<std::string, std::string> bearer(const std::string& key) {
    return {{"Authorization", "Bearer " + key}};
}

} // namespace zenlark::fixture
