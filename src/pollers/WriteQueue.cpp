#include "pollers/WriteQueue.h"

// One lock covers every access: an append may move the stored requests, so
// it must never run while a take-front is still copying the front one out.

void WriteQueue::Append(const WriteRequest& request)
{
    std::lock_guard<std::mutex> guard(Lock);
    Requests.push_back(request);
}

std::optional<WriteRequest> WriteQueue::TakeFront()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Requests.empty()) return std::nullopt;
    std::optional<WriteRequest> front(Requests.front());
    Requests.pop_front();
    return front;
}

bool WriteQueue::Empty() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Requests.empty();
}

std::size_t WriteQueue::Size() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Requests.size();
}
