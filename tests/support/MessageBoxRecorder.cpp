/*
 * Puts a handler in place of the current message box handler for as long as the object lives and
 * keeps what it is given in a list. The handler appends under the lock and then wakes waiters,
 * while the reading methods copy or empty the list under that same lock.
 */
#include "support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    Previous = SetMessageBoxHandler(
        [this](const std::string& text, const std::string& title, const std::string& detail) {
            Record(text, title, detail);
        });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHandler(std::move(Previous));
}

void MessageBoxRecorder::Record(const std::string& text, const std::string& title,
                                const std::string& detail)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Shown.push_back({text, title, detail});
    }
    // Notified after the lock is released, so a woken waiter need not block on it again.
    Arrived.notify_all();
}

std::vector<RecordedBox> MessageBoxRecorder::Boxes() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Shown;
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<std::string> texts;
    texts.reserve(Shown.size());
    for (const RecordedBox& box : Shown) {
        texts.push_back(box.Text);
    }
    return texts;
}

std::vector<RecordedBox> MessageBoxRecorder::Take()
{
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<RecordedBox> taken;
    // Swapping with an empty vector hands over and clears in one locked step, so no box slips in
    // between.
    taken.swap(Shown);
    return taken;
}

void MessageBoxRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(Lock);
    Shown.clear();
}

bool MessageBoxRecorder::Empty() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Shown.empty();
}

bool MessageBoxRecorder::WaitFor(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> guard(Lock);
    // The list is checked before sleeping, so boxes already recorded count.
    return Arrived.wait_for(guard, limit, [&] { return Shown.size() >= count; });
}
