#pragma once

// The running copy's end of the channel and `brisko --instant` run in this
// process, for the tests of the option.

#include "CommandLine.h"
#include "RuntimeDir.h"
#include "VigilProtocol.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// The running copy's end of the channel: takes one request and says that it
// took it, as the copy does before carrying it out.
class FakeCopy {
public:
    FakeCopy()
    {
        std::string why;
        m_path = BriskoSocketPath(&why);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        m_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_bListening = !m_path.empty() && bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0
            && listen(m_fd, 4) == 0;
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeCopy()
    {
        Stop();
        close(m_fd);
        unlink(m_path.c_str());
    }
    FakeCopy(const FakeCopy&) = delete;
    FakeCopy& operator=(const FakeCopy&) = delete;

    bool Listening() const { return m_bListening; }

    // What it was asked, once it has stopped.
    const std::string& Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    void Serve()
    {
        while (!m_bStop) {
            pollfd p { m_fd, POLLIN, 0 };
            if (!m_bListening || poll(&p, 1, 20) <= 0)
                continue;
            const int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            const timeval wait { 5, 0 };
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string got;
            char buffer[65536];
            while (!Whole(got)) {
                const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
            m_request += got;
            send(peer, VIGIL_TAKEN_LINE, sizeof VIGIL_TAKEN_LINE - 1, MSG_NOSIGNAL);
            close(peer);
        }
    }

    // A request line, and for "text N" its N bytes too.
    static bool Whole(const std::string& got)
    {
        const std::size_t end = got.find('\n');
        if (end == std::string::npos)
            return false;
        if (got.compare(0, sizeof VIGIL_TEXT_WORD - 1, VIGIL_TEXT_WORD) != 0)
            return true;
        return got.size() - end - 1 >= std::stoul(got.substr(sizeof VIGIL_TEXT_WORD - 1));
    }

    std::string m_path;
    int m_fd = -1;
    bool m_bListening = false;
    std::atomic<bool> m_bStop { false };
    std::string m_request;   // every request taken, one after another
    std::thread m_thread;
};

// brisko --instant's exit status; *said gets what it wrote on standard
// error, by way of the scratch file given.
inline int RunInstant(const std::string& file, std::string* said)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    char* argv[] = { const_cast<char*>("brisko"), const_cast<char*>("--instant"), nullptr };
    const int status = HandleCommandLine(2, argv);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::ifstream in(file);
    said->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

inline std::string TextRequest(const std::string& text) { return VIGIL_TEXT_WORD + std::to_string(text.size()) + "\n" + text; }
