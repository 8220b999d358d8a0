// What the tests see of the port bus: every access in order with its virtual time, a run of
// reads of one port (a polling loop) kept as one entry. Off until a test starts it, so a long
// desktop run keeps nothing.
#pragma once
#include <cstdint>
#include <vector>

struct PortAccess {
  uint64_t at_ticks;  // of the first access of a run
  uint16_t port;
  bool write;
  uint8_t value;     // written, or given by the last read of the run
  uint32_t repeats;  // reads in the run; 1 for a write
};

// Forgets what was kept and keeps every access from now on.
void port_log_start();

const std::vector<PortAccess>& port_log();

// Called by the port bus for each access; while the log is off that is one test of a flag.
extern bool port_log_on;
void port_log_keep_reads(uint16_t port, uint8_t value, uint32_t reads);
void port_log_keep_write(uint16_t port, uint8_t value);
// `reads` back-to-back reads of `port`, the last of which gave `value`.
inline void port_log_read(uint16_t port, uint8_t value, uint32_t reads = 1) {
  if (port_log_on) port_log_keep_reads(port, value, reads);
}
inline void port_log_write(uint16_t port, uint8_t value) {
  if (port_log_on) port_log_keep_write(port, value);
}

// Off, nothing kept.
void port_log_reset();
