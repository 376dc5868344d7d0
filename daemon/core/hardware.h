// The board's hardware access layer in one include: I2C bus, FPGA registers
// and download, FRAM records, RTC, display, GPIO, A/D converters, CRC-16 and
// the manufacturing test entry.
#pragma once

#include "daemon/core/crc16.h"
#include "daemon/core/hw_adc.h"
#include "daemon/core/hw_display.h"
#include "daemon/core/hw_fpga_download.h"
#include "daemon/core/hw_fpga_regs.h"
#include "daemon/core/hw_fram.h"
#include "daemon/core/hw_gpio.h"
#include "daemon/core/hw_i2c.h"
#include "daemon/core/hw_rtc.h"
#include "daemon/core/hw_test.h"
