/*
 * Defines the four line-device handles, each 0 until its device is opened.
 */
#include "daemon/core/device_handles.h"

std::atomic<int> nDCF1DeviceHandle{0};
std::atomic<int> nDCF2DeviceHandle{0};
std::atomic<int> nKRLControlDeviceHandle{0};
std::atomic<int> nKRLSignalDeviceHandle{0};
