#include "platform/serial/SerialLock.h"

// A COM port that is open belongs to one program alone: Windows has no
// lock files to obey or to leave, so every device is free to take.

void SetSerialLockFolder(const std::string&) {}

std::string SerialLockFolder() { return {}; }

SerialLock::~SerialLock() = default;

bool SerialLock::Take(const std::string&) { return true; }

void SerialLock::Hold(const std::string&) {}

void SerialLock::Release() {}

void ReleaseSerialLocks() {}
