#pragma once
// The box of one failed open of a serial port, as Connect's poller would
// show it: the same on every system.
#include <gtest/gtest.h>

#include <string>

#include "support/MessageBoxRecorder.h"
#include "transactions/Serial.h"

inline const std::string NotAvailableText = " The selected port is not available";
inline const std::string ErrorTitle = "Error !";

inline RecordedBox OpenAndTakeBox(const std::string& path)
{
    MessageBoxRecorder boxes;
    SerialPort port;
    port.PortPath = path;
    port.Open();
    EXPECT_FALSE(port.IsOpen);
    port.Close();
    const std::vector<RecordedBox> shown = boxes.Take();
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? RecordedBox{} : shown.front();
}

inline void ExpectNotAvailable(const RecordedBox& box)
{
    EXPECT_EQ(box.Text, NotAvailableText);
    EXPECT_EQ(box.Title, ErrorTitle);
}
