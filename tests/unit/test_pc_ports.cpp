/*
 * Checks the port bus from the program's side: bytes go out with port_write and come back with
 * port_read, and what reached the converter is judged by its log of timed writes. The tests share
 * the global machine, whose clock they set by hand to place an access at a chosen tick. The
 * fixture restarts the scripted host before each test, so each one begins from the start-up port
 * values, an empty converter log and a disconnected input.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/host/scripted/scripted_host.h"
#include "platform/host/scripted/scripted_input.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/printer_dac.h"

// The devices behind the port bus other than the timer, each as the driver sees it.
namespace {

class PcPorts : public ::testing::Test {
 protected:
  void SetUp() override { script_start(); }
};

TEST_F(PcPorts, PortsWithNothingBehindThemReadFFAndTakeWritesWithoutEffect) {
  // 0x3BC belongs here only while the BIOS data area does not list it as the first printer port.
  for (uint16_t port : {0x00, 0x40, 0x43, 0x22D, 0x379, 0x3BC, 0xFFFF}) {
    port_write(port, 0x12);
    EXPECT_EQ(port_read(port), 0xFF) << port;
  }
  EXPECT_TRUE(dac_writes().empty());
}

TEST_F(PcPorts, InterruptMaskAndSystemControlPortKeepWhatIsWritten) {
  EXPECT_EQ(port_read(0x21), 0xB8);  // as the BIOS leaves it
  EXPECT_EQ(port_read(0x61), 0x00);
  port_write(0x21, 0xB9);
  port_write(0x61, 0x03);
  EXPECT_EQ(port_read(0x21), 0xB9);
  EXPECT_EQ(port_read(0x61), 0x03);
}

TEST_F(PcPorts, TheConverterSitsOnThePortTheBiosListsFirst) {
  EXPECT_EQ(bda_printer_base(0), 0x378);
  EXPECT_EQ(bda_printer_base(1), 0x278);
  EXPECT_EQ(bda_printer_base(2), 0);
  machine.now_ticks = 1000;
  port_write(0x378, 0x40);
  port_write(0x278, 0x50);  // the second printer port has no converter
  // The word at 0x08 is the first printer port's base; changing it moves the converter from the
  // next write on, without a restart.
  bda_set_word(0x08, 0x3BC);
  port_write(0x378, 0x60);  // no longer the converter's port
  machine.now_ticks = 2000;
  port_write(0x3BC, 0x70);
  ASSERT_EQ(dac_writes().size(), 2u);
  EXPECT_EQ(dac_writes()[0].at_ticks, 1000u);
  EXPECT_EQ(dac_writes()[0].value, 0x40);
  EXPECT_EQ(dac_writes()[1].at_ticks, 2000u);
  EXPECT_EQ(dac_writes()[1].value, 0x70);
  EXPECT_EQ(dac_level(), 0x70);
}

TEST_F(PcPorts, TheSamplingInputReadsTheSignalAtTheTimeOfTheRead) {
  // Must come before any input is scripted.
  for (uint16_t port : {0x22F, 0x24F, 0x28F, 0x2CF}) EXPECT_EQ(port_read(port), 0xFF) << port;  // disconnected
  char path[] = "/tmp/sampler8-ports-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<uint8_t> signal = {0x10, 0x20, 0x30};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(signal.data()), 3);
  ASSERT_TRUE(script_input_file(path, 1000, 100));  // 0x10 from tick 1000, 0x20 from 1100, ...
  std::remove(path);
  struct Case {
    uint64_t ticks;
    uint16_t port;
    uint8_t value;
  } cases[] = {
      {999, 0x22F, 0x80},  {1000, 0x22F, 0x10}, {1099, 0x24F, 0x10},
      {1100, 0x28F, 0x20}, {1250, 0x2CF, 0x30}, {1300, 0x22F, 0x80},
  };
  // Sample index is (tick - 1000) / 100: tick 1250 gives 2, so 0x30. Tick 999 is before the signal
  // and 1300 gives 3, past its end; both read 0x80.
  for (const Case& c : cases) {
    machine.now_ticks = c.ticks;
    EXPECT_EQ(port_read(c.port), c.value) << "tick " << c.ticks;
  }
  script_input_constant(0x42);
  EXPECT_EQ(port_read(0x22F), 0x42);
  port_write(0x22F, 0);  // the control write changes nothing
  EXPECT_EQ(port_read(0x22F), 0x42);
}

}  // namespace
