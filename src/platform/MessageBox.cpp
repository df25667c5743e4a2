#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex HandlerLock;
MessageBoxHandler Handler;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock);
    MessageBoxHandler previous = std::move(Handler);
    Handler = std::move(handler);
    return previous;
}

void ShowMessageBox(const std::string& text, const std::string& title)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock);
        handler = Handler;
    }
    // The handler may block until the user dismisses the box: call it
    // without holding the lock.
    if (handler) {
        handler(text, title);
    } else {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
}
