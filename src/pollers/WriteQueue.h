#pragma once
// First-in first-out queue of writes: the write editor appends on the GUI
// thread, the running poller takes the front on its own thread.
#include <deque>
#include <mutex>
#include <optional>

#include "transactions/WriteRequest.h"

class WriteQueue {
public:
    void Append(const WriteRequest& request);
    // Copies the front request out and removes it; nothing when empty.
    std::optional<WriteRequest> TakeFront();
    bool Empty() const;
    std::size_t Size() const;

private:
    mutable std::mutex Lock;
    std::deque<WriteRequest> Requests;
};
