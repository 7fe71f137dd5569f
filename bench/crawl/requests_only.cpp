// The requests of a mirror and nothing else: for every path listed on standard input, a HEAD and
// then a GET, each on a new connection with "Connection: close", from N threads at once; the
// replies are read to their end and dropped. It shows what the protocol alone costs on this
// machine, the part of a mirror's time that no amount of work on parsing or saving can remove.
//   requests_only PORT THREADS < paths
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

void Request(int port, const std::string& method, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        if (::send(s, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buffer[65536];
            while (::recv(s, buffer, sizeof buffer, 0) > 0) {
            }
        }
    }
    ::close(s);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: requests_only PORT THREADS < paths\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);)
        paths.push_back(line);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < paths.size();) {
                Request(port, "HEAD", paths[k]);
                Request(port, "GET", paths[k]);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return 0;
}
