// orbsim: lays out and inspects a simulated device root, and plays the
// board's side of it (inputs, analogue values, clocks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/board/board.h"
#include "sim/root/file_util.h"
#include "sim/orbsim/orbsim_commands.h"
#include "sim/world/world_binding.h"

namespace {

// Pairs a command word with its handler. main picks the first entry whose name equals the word
// exactly, so each name should appear once.
struct Subcommand {
  // Compared with std::string operator!=, so the match is exact and case-sensitive.
  const char* name;
  // Gets the opened board and the arguments after the command word, and returns the process exit
  // status (kOk, kFailed or kUsage).
  int (*run)(const sim::Board& board, const orbsim::Args& args);
};

// Every handler here needs an existing device root. "init" is absent because main handles it
// before this table is searched.
const Subcommand kSubcommands[] = {
    {"gpio", orbsim::Gpio},         {"adc", orbsim::Adc},         {"display", orbsim::Display},
    {"relay", orbsim::Relay},       {"watchdog", orbsim::Watchdog}, {"fram", orbsim::Fram},
    {"fpga", orbsim::Fpga},         {"rtc", orbsim::Rtc},         {"clock", orbsim::Clock},
    {"journal", orbsim::Journal},   {"events", orbsim::Events},   {"modules", orbsim::Modules},
    {"usb", orbsim::Usb},
    {"link", orbsim::Link},         {"network", orbsim::Network}, {"sh", orbsim::Shell},
    {"world", orbsim::World},       {"osc", orbsim::Osc},
    {"receiver", orbsim::Receiver}, {"time", orbsim::Time},
    {"sinec", orbsim::Sinec},       {"role", orbsim::Role},
    {"pulses", orbsim::Pulses},     {"dcf", orbsim::Dcf},
    {"line", orbsim::Line},         {"serial", orbsim::Serial},
};

// Printed to stdout with status kOk when help is asked for. Printed to stderr with status kUsage
// when no command is given. The closing status line matches kOk, kFailed and kUsage in
// orbsim_commands.h.
const char kHelp[] =
    "usage: orbsim init <root> [--article NR] [--mac-suffix HEX]\n"
    "       orbsim [--root <dir>] <command> [arguments]\n"
    "\n"
    "A simulated ORB 7710 board lives in a device root. 'init' lays out a fresh\n"
    "one; the other commands act on the root given with --root or in ORB_ROOT.\n"
    "\n"
    "  init <root>              create the device tree, board state and installation\n"
    "     --article NR          article number in the production data (8 characters,\n"
    "                           default 35041200; 350412.. is the ORB variant)\n"
    "     --mac-suffix HEX      last three bytes of the MAC 02:4B:7E:xx:xx:xx (default 000001)\n"
    "  gpio <pin> [0|1]         show a GPIO line, or set the level of an input line\n"
    "  adc <0-3> [value]        show or set an A/D converter sample (0..4095;\n"
    "                           adc2 = supply U1, adc0 = supply U2)\n"
    "  display                  print the two lines of the front display\n"
    "  relay                    state of the alarm relay drive (gpio32)\n"
    "  watchdog                 hardware watchdog: armed, timeout, feeds, expiries, overdue\n"
    "  fram [--hex]             dump the 512 bytes of the FRAM (raw, or as hex lines)\n"
    "  fpga                     configured or not, version text, PCB version\n"
    "  rtc [--drift PPM] [--fail] [--stall] [--calibration N]\n"
    "                           show the RTC chip; set its drift, raise the oscillator-fail\n"
    "                           flag (--stall: the oscillator stops as well), set the\n"
    "                           calibration field (0..63)\n"
    "  clock [--offset SEC] [--freq PPB] [--ns]\n"
    "                           show the device clock (offset from the world's UTC,\n"
    "                           frequency error by part); set its offset from the world's\n"
    "                           time or a frequency error of its own (the host clock is\n"
    "                           untouched); --ns: print only the offset from UTC in ns\n"
    "  world                    show the world: UTC, true time, placement, speed, leap seconds\n"
    "  world set YYYY-MM-DDTHH:MM:SS[.fff]Z\n"
    "                           place the world at that UTC instant (the device clock and\n"
    "                           the RTC keep their offset from UTC)\n"
    "  world speed X            let true time run X times as fast as the host's (0.001..10000)\n"
    "  world leap YYYY-MM-DDT00:00:00Z +1|-1|0\n"
    "                           a leap second at the end of the UTC day before that instant\n"
    "                           (+1 inserted 23:59:60, -1 23:59:59 skipped, 0 none)\n"
    "  osc                      show the oscillator model and its frequency error now\n"
    "  osc type tcxo|ocxo|ideal choose a model (tcxo: quartz type 0, ocxo: type 1)\n"
    "  osc set KEY=VALUE ...    change the model: base=PPB dpv=PPB (per volt) neutral=V\n"
    "                           wander=PPB (about a day's change) aging=PPB (per day) seed=N\n"
    "  journal                  print the journal of the commands the device ran\n"
    "  events                   print the board's event log\n"
    "  modules                  list the loaded kernel modules\n"
    "  link [eth0|eth1 [up|down]]\n"
    "                           show the Ethernet links; pull (down) or plug in (up) the\n"
    "                           cable of eth0 or eth1\n"
    "  receiver [1|2] [type dcf77|gps|none] [outage now SEC | outage FROM TO | outage off]\n"
    "           [noise NS] [delay NS] [leap normal|announce|suppress] [sats N] [seed N]\n"
    "                           show the receivers behind the DCF inputs (2: the receiver,\n"
    "                           1: the redundancy partner, off), or set input 2 (or the one\n"
    "                           named): connect a receiver (switched on now), an outage of\n"
    "                           SEC seconds from now or from FROM to TO (UTC, written\n"
    "                           YYYY-MM-DDTHH:MM:SS), the RMS jitter and an extra delay of the\n"
    "                           second marks, a wrong leap announcement, the satellites a\n"
    "                           GPS receiver reports, the seed of the jitter\n"
    "  pulses main|optical|tc1 [--last N]\n"
    "                           the FPGA's output at each second mark: device second,\n"
    "                           pulse length ms, position ms, the world's time of the\n"
    "                           mark (and for tc1 the frequency output's divider or off)\n"
    "  dcf main|optical|tc1     the recorded pulses of an output decoded as DCF77 minutes\n"
    "  line 1|2 [clocks K krl|dcf|impulse [STEP] [DIAL] | short | open | ok |\n"
    "        hands HH:MM:SS [POLARITY] [clock I]]\n"
    "                           the slave clocks on a clock line: what they show, or set them up\n"
    "  sinec                    the simulated SINEC driver: enabled as master or slave, ports,\n"
    "                           offset, state word, interval, on the network or state only,\n"
    "                           frame counts, the last frames sent and received\n"
    "  serial [PORT]            the serial ports ttyAPP3 (line 1), ttyAPP1 (line 2), ttyS0\n"
    "                           (redundancy link): the other side to attach to (/dev/pts/N,\n"
    "                           also the link board/serial/PORT.pty), the line the device set,\n"
    "                           bytes sent and received\n"
    "  serial join ROOT_B [PORT] [--seconds N]\n"
    "                           null-modem cable from this device's PORT (default ttyS0) to\n"
    "                           ROOT_B's: relays both ways until a side goes away, SIGTERM\n"
    "                           or N seconds (default 3600)\n"
    "  role [master|slave|none] the redundancy role the daemon takes until its redundancy\n"
    "                           thread exists (board file board/role, read once a second)\n"
    "  time                     the device's timekeeping from the daemon's Shared data area\n"
    "                           (keys ORB_SHM_KEY / ORB_SEM_KEY): stratum, source, sample,\n"
    "                           offset, jitter, quality, control voltage, drift, the time\n"
    "                           bits of the daemon state and the alarms set\n"
    "  network eth0|eth1 static ADDRESS MASK [GATEWAY] | network eth0|eth1 dhcp\n"
    "                           store the IPv4 settings of an interface in the configuration\n"
    "                           file of a stopped device and write its /etc/network/interfaces\n"
    "  sh COMMAND-LINE          run a command line with the device's shell (journaled)\n"
    "  usb [plug <folder> | pull]\n"
    "                           show the USB stick; plug a host folder in as the stick\n"
    "                           (/dev/sda1; mounting it copies its files to <root>/mnt,\n"
    "                           unmounting writes new and changed files back), pull it out\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

}  // namespace

// Runs in this order: take the root from ORB_ROOT, strip every --root option, handle help and
// init, look up the command, then check the root and run the handler against it.
int main(int argc, char** argv) {
  // Skips argv[0], the program name, so args holds only the user's words.
  orbsim::Args args(argv + 1, argv + argc);
  std::string root;
  // ORB_ROOT is only a default. Any --root found below replaces it.
  const char* env_root = std::getenv("ORB_ROOT");
  if (env_root != nullptr) root = env_root;
  // Scans all words, not just the leading ones, so "orbsim gpio --root /r 5" also works and leaves
  // "gpio 5". i is not advanced after an erase because the next word has moved into slot i. With
  // several --root options the last one wins.
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--root") {
      // A trailing "--root" with no directory after it is a usage error, even if ORB_ROOT is set.
      if (i + 1 >= args.size()) return orbsim::UsageError("--root needs a directory");
      root = args[i + 1];
      // Removes the option and its value together. The casts convert the index to the iterator
      // difference type.
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    } else {
      ++i;
    }
  }
  // Reached when nothing, or only --root options, was given.
  if (args.empty()) {
    std::fputs(kHelp, stderr);
    return orbsim::kUsage;
  }
  // Help is checked before the root is needed, so it works without a device root.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kHelp, stdout);
    return orbsim::kOk;
  }
  // The copy is needed because args[0] is erased on the next line.
  std::string name = args[0];
  // Handlers get only their own arguments, as orbsim_commands.h requires.
  args.erase(args.begin());
  // Init takes its root among its own arguments. The root variable is not passed, so a --root or
  // ORB_ROOT value has no effect on init.
  if (name == "init") return orbsim::Init(args);
  // Linear search. Falling out of the loop means the name matched no entry.
  for (const Subcommand& subcommand : kSubcommands) {
    if (name != subcommand.name) continue;
    // The root is checked only after a known command matched, so a misspelled command still gives
    // the "unknown command" message.
    if (root.empty()) return orbsim::UsageError("no device root: use --root <dir> or set ORB_ROOT");
    // The board is built only from the root path given, before anything checks that the root
    // exists.
    sim::Board board(root);
    // StatePath("") gives the board's state directory itself. If it is missing, the command fails
    // with status 1 instead of a usage error.
    if (!sim::IsDirectory(board.StatePath(""))) {
      std::fprintf(stderr, "orbsim: %s is not a device root (run 'orbsim init' first)\n",
                   root.c_str());
      return orbsim::kFailed;
    }
    // Constructed before the handler runs and destroyed only after it returns, so it stays in
    // effect for the whole subcommand.
    sim::WorldBinding world(root);  // the board's true time is its world's
    return subcommand.run(board, args);
  }
  // The message goes through UsageError, so this gives the usage status.
  return orbsim::UsageError("unknown command '" + name + "' (see orbsim --help)");
}
