// Manufacturing test entry of the daemon: entered instead of the normal start
// when the test-mode jumper (GPIO 80) reads 0.
#pragma once

// Takes over the serial console from getty, then runs HardwareTestSequence.
// -1 on failure, 1 for a board with the wrong hardware code, else the
// result of the sequence.
int HardwareTest();

// The part after the console take-over: checks and, from
// "/var/log/ProductVersion.txt", writes the production data, publishes it in
// "/ram/ProductVersion.txt" and runs the hardware test program
// ("/ram/orb7710hwtest", else "/orbapp/bin/orb7710hwtest"). Waits up to 60 s
// for each file that is missing. 0, 1 (wrong hardware code) or -1.
int HardwareTestSequence();
