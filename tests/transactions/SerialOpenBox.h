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

// Sets the line as the poller does from the main window's lists: speed,
// parity and stop bits by their index, the flow control by its code.
inline void SetLineFromLists(SerialPort& port, std::uint8_t speedIndex, std::uint8_t parity, std::uint8_t stopBits,
                             std::uint8_t flowControl)
{
    port.SetBaudRate(speedIndex);
    port.SetParity(parity);
    port.SetStopBits(stopBits);
    port.FlowControl = flowControl;
}

inline void ExpectNotAvailable(const RecordedBox& box)
{
    EXPECT_EQ(box.Text, NotAvailableText);
    EXPECT_EQ(box.Title, ErrorTitle);
}
