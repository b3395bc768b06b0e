/*
 * Receives datagrams on one socket at a time: either a Unix-domain socket file it creates or a
 * bound UDP address. bindLocal and bindUdp each close whatever was open first. close removes the
 * socket file only when bindLocal created it, as recorded in path_. receive polls with a timeout,
 * then sizes its buffer from the waiting datagram so each message arrives whole. Bind failures
 * come back as text built from the path or port and strerror; receive failures come back as a
 * result code, with errno kept in lastError_.
 */
#include "datagram_receiver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
std::string describe(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

bool localAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminator needs a byte of sun_path too, so a path as long as sun_path does not fit.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A reader still owns the socket file when a datagram socket can connect.
bool socketInUse(const sockaddr_un& address)
{
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return true;
    // Only ECONNREFUSED marks the file as left over. A successful connect, any other error, or a
    // failure to make the probe all count as in use, so the file is then kept.
    const bool inUse =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        errno != ECONNREFUSED;
    ::close(probe);
    return inUse;
}
}  // namespace

DatagramReceiver::~DatagramReceiver() { close(); }

void DatagramReceiver::close()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    // path_ is set only after a successful bindLocal, so a UDP receiver or a failed bind unlinks
    // nothing.
    if (!path_.empty())
        unlink(path_.c_str());
    path_.clear();
}

bool DatagramReceiver::bindLocal(const std::string& path, std::string& problem)
{
    close();
    sockaddr_un address;
    if (!localAddress(path, address)) {
        problem = describe(path, ENAMETOOLONG);
        return false;
    }
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        problem = describe(path, errno);
        return false;
    }
    int r = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (r != 0 && errno == EADDRINUSE) {
        struct stat st;
        // A socket file that no reader answers on is unlinked and the bind is tried once more.
        // Anything else at the path, whether a live reader or a file that is not a socket, is left
        // in place and reported as another reader.
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && !socketInUse(address)) {
            unlink(path.c_str());
            r = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } else {
            problem = path + ": another reader is listening there";
            ::close(s);
            return false;
        }
    }
    if (r != 0) {
        problem = describe(path, errno);
        ::close(s);
        return false;
    }
    socket_ = s;
    path_ = path;
    return true;
}

bool DatagramReceiver::bindUdp(const sockaddr_in& address, std::string& problem)
{
    close();
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        problem = describe("UDP socket", errno);
        return false;
    }
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        problem = describe("UDP port " + std::to_string(ntohs(address.sin_port)), errno);
        ::close(s);
        return false;
    }
    // With port 0 the system picks the port, so bound_ is read back from the socket rather than
    // copied from address.
    socklen_t length = sizeof bound_;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound_), &length);
    socket_ = s;
    return true;
}

DatagramReceiver::Receive DatagramReceiver::receive(std::string& datagram, int timeoutMs)
{
    if (socket_ < 0) {
        lastError_ = EBADF;
        return Receive::failed;
    }
    pollfd p{socket_, POLLIN, 0};
    // Any negative timeout becomes poll's -1, meaning no limit; 0 checks once and returns at once.
    const int ready = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready < 0) {
        lastError_ = errno;
        return errno == EINTR ? Receive::interrupted : Receive::failed;
    }
    if (ready == 0)
        return Receive::timedOut;
    // Ask for the size first so that no datagram is cut short.
    const ssize_t size = recv(socket_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (size < 0) {
        lastError_ = errno;
        return errno == EINTR ? Receive::interrupted : Receive::failed;
    }
    // The extra byte keeps the buffer non-empty when the datagram has zero length.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    const ssize_t n = recv(socket_, buffer.data(), buffer.size(), 0);
    if (n < 0) {
        lastError_ = errno;
        return errno == EINTR ? Receive::interrupted : Receive::failed;
    }
    datagram.assign(buffer.data(), static_cast<std::size_t>(n));
    return Receive::datagram;
}

bool ensureMailslotDirectory(const std::string& directory, std::string& problem)
{
    // Mode 0700 is further limited by the process umask; an existing directory is accepted
    // whatever its mode.
    if (mkdir(directory.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        problem = describe(directory, errno);
        return false;
    }
    struct stat st;
    // EEXIST also comes from a plain file of that name, so the path is checked to be a directory.
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = directory + ": not a directory";
        return false;
    }
    return true;
}
