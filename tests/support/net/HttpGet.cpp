/*
 * Sends one blocking GET to a server on this machine and returns the raw answer, from which
 * HttpBody cuts off the headers.
 */
#include "tests/support/net/HttpGet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

std::string HttpGet(uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            // An HTTP/1.0 answer ends when the server closes the connection, so reading goes on
            // until recv returns 0; an error also ends the loop and keeps what came before.
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

std::string HttpBody(const std::string& answer) {
    const size_t body = answer.find("\r\n\r\n");
    // The 4 skips the separator itself: found at 15, the body starts at 19.
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

}  // namespace testsupport
