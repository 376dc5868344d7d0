// The board's hardware access layer in one include: I2C bus, FPGA registers
// and download, FRAM records, RTC, display, GPIO, A/D converters and CRC-16.
#pragma once

#include "daemon/hw/crc16.h"
#include "daemon/hw/hw_adc.h"
#include "daemon/hw/hw_display.h"
#include "daemon/hw/hw_fpga_download.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/hw_i2c.h"
#include "daemon/hw/hw_prod_data.h"
#include "daemon/hw/hw_rtc.h"
