// The KRL telegram: a 6-byte message coded into 99 bit cells with five
// check bits per message byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daemon/outputs/krl_message.h"

constexpr size_t KRL_TELE_SIZE = 13;   // 104 cells, cell p = bit p % 8 of byte p / 8
constexpr int KRL_TELE_CELLS = 99;

// The five check bits (bit 4 down to bit 0) of a message byte.
uint8_t KRLCheckBits(uint8_t byte);

// Codes the message: cells 0-6 are 1 and cell 7 is 0; then 13 groups of 7
// cells, each with one cell per message byte and a closing 0: the first 8
// carry bit 7 down to bit 0 of the bytes, the last 5 their check bits 4
// down to 0. Cells 99-103 are 0.
void PrepKRLTele(const uint8_t message[KRL_MESSAGE_SIZE], uint8_t telegram[KRL_TELE_SIZE]);
