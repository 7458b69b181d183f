#include "realtime/transport/SocketWait.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

namespace realtime {

bool WaitUntilReadable(std::span<const int> handles, double timeoutSeconds) {
    // At most a handful of sockets (the room and the chat service): a small array per wait.
    pollfd fds[8];
    nfds_t count = 0;
    for (int handle : handles)
        if (handle >= 0 && count < std::size(fds)) fds[count++] = pollfd{handle, POLLIN, 0};
    const double wait = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 3600.0;
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(wait);
    timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
    const int ready = ::ppoll(count ? fds : nullptr, count, &timeout, nullptr);
    return ready > 0;
}

}  // namespace realtime
