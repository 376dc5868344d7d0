// The second marks a receiver passes to its DCF input: one per second edge
// of the world, late by the receiver's delay and a jitter that depends only
// on (seed, input, edge). Second edge n is the n-th second boundary of the
// world's UTC, counted without leaps (the world's UTC differs from true time
// by its placement and whole leap seconds), at true instant EdgeInstant(n).
//
// The receiver passes a mark in every second it receives, second 59 of a
// DCF77 minute included (its module fills in the mark the transmitter
// leaves out), from the first edge after it was switched on, and none whose
// edge falls into an outage.
#pragma once

#include <cstdint>

#include "sim/receivers/receiver_settings.h"

namespace sim {

// The true instant of second edge n, and the last edge at or before a true instant.
int64_t EdgeInstant(int64_t edge);
int64_t EdgeAt(int64_t true_ns);

// Jitter of edge n: about normally distributed with the given RMS (a sum
// of twelve uniform numbers, so integer arithmetic only and at most six
// times the RMS), a function of (seed, input, n) alone.
int64_t MarkJitter(uint32_t seed, int input, int64_t edge, int64_t rms_ns);

// True instant at which the mark of edge n arrives at the input: less than
// half a second from the edge, early when the jitter outweighs the delay.
int64_t MarkArrival(const ReceiverSettings& settings, int input, int64_t edge);

// Whether the receiver passes the mark of edge n at all.
bool MarkReceived(const ReceiverSettings& settings, int64_t edge);

// Whether every mark of the edges first..last (inclusive) was received.
bool AllMarksReceived(const ReceiverSettings& settings, int64_t first, int64_t last);

// The last mark received at or before true_ns; false when there is none.
bool LastMark(const ReceiverSettings& settings, int input, int64_t true_ns, int64_t* edge);

// Marks received up to true_ns (the input's second counter).
int64_t MarksReceived(const ReceiverSettings& settings, int input, int64_t true_ns);

}  // namespace sim
