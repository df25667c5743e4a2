/*
 * Passes an error box to whichever handler is installed, or to stderr when there is none. The
 * handler is shared by all threads, so it is read and replaced only under HandlerLock.
 */
#include "platform/widgets/MessageBox.h"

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

MessageBoxHandler SetMessageBoxHandler(PlainMessageBoxHandler handler)
{
    // Wrapping an empty function would give a handler that looks set: ShowMessageBox would call it
    // and throw instead of printing to stderr.
    if (!handler) return SetMessageBoxHandler(MessageBoxHandler());
    return SetMessageBoxHandler(MessageBoxHandler(
        [plain = std::move(handler)](const std::string& text, const std::string& title,
                                     const std::string&) { plain(text, title); }));
}

void ShowMessageBox(const std::string& text, const std::string& title, const std::string& detail)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock);
        // A copy, so that the function stays alive during the call even if another thread replaces
        // the handler.
        handler = Handler;
    }
    // The handler may block until the user dismisses the box: call it
    // without holding the lock.
    if (handler) {
        handler(text, title, detail);
    } else {
        PrintMessageBox(text, title, detail);
    }
}

void PrintMessageBox(const std::string& text, const std::string& title, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
}
