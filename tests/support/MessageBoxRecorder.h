#pragma once
// Catches every error box while it lives, so that no test ever blocks on a
// modal box. Boxes may come from any thread (a poller's link failing), so
// the list is locked and a test can wait for a box to arrive.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/widgets/MessageBox.h"

struct RecordedBox {
    std::string Text;
    std::string Title;
    std::string Detail = {};  // empty for a box without details
    bool operator==(const RecordedBox&) const = default;
};

class MessageBoxRecorder {
public:
    // Installs itself as the message box handler; the destructor puts the
    // previous handler back.
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<RecordedBox> Boxes() const;
    std::vector<std::string> Texts() const;
    // The boxes so far, leaving the list empty.
    std::vector<RecordedBox> Take();
    void Clear();
    bool Empty() const;

    // Waits until the list holds at least count boxes, or the limit has
    // passed; true when it does.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void Record(const std::string& text, const std::string& title, const std::string& detail);

    mutable std::mutex Lock;
    mutable std::condition_variable Arrived;
    std::vector<RecordedBox> Shown;
    MessageBoxHandler Previous;
};
