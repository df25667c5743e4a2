/*
 * Does without libmodbus: connecting and reading both report failure at once.
 */
#include "LibmodbusClient.h"

const bool LibmodbusClient::Available = false;

LibmodbusClient::~LibmodbusClient() = default;

bool LibmodbusClient::Connect(int) { return false; }

bool LibmodbusClient::ReadRegisters(int) { return false; }
