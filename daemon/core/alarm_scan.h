// The edge scan of the alarm bits: P_Control compares one alarm per call
// with the image it saw last; every change is written to the alarm log and
// queued for e-mail and SNMP.
#pragma once

// Handles alarm n (0..63): on a difference between stAlarm and the previous
// image, takes the new bit into the image, logs it and queues it in the mail
// and trap queues with the same time. True when the alarm changed.
bool ScanAlarm(int n);

// Clears the previous image (as at process start): the next scan reports
// every set alarm as an edge.
void ResetAlarmImage();
