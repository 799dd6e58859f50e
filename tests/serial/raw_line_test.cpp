// The raw-descriptor backend over pipes, socket pairs and loopback TCP.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/serial/stream_line.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::FakeSystem;
using tamarack::platform::RawLine;
using tamarack::testing::Fd;
using tamarack::testing::ReadLine;
using tamarack::testing::ReadSome;
using tamarack::testing::WriteAll;

// One connection to a caller: the door's descriptors and the caller's.
struct Connection {
  Fd doorIn, doorOut;  // the same descriptor for sockets (doorOut empty)
  Fd callerIn, callerOut;
  // Tells the hang-up test how the caller can stop sending: a socket is shut down for writing, a
  // pipe has its write end closed.
  bool socket = true;
  // An empty Fd holds -1, so a socket connection falls back to the one descriptor that carries
  // both directions, while a pipe pair answers with its separate write end.
  int DoorOut() const { return doorOut.get() >= 0 ? doorOut.get() : doorIn.get(); }
  int CallerOut() const { return callerOut.get() >= 0 ? callerOut.get() : callerIn.get(); }
};

Connection PipePair() {
  auto toDoor = tamarack::testing::Pipe();
  auto toCaller = tamarack::testing::Pipe();
  Connection c;
  c.doorIn = std::move(toDoor.a);
  c.callerOut = std::move(toDoor.b);
  c.callerIn = std::move(toCaller.a);
  c.doorOut = std::move(toCaller.b);
  c.socket = false;
  return c;
}
Connection SocketPairConnection() {
  auto p = tamarack::testing::SocketPair();
  Connection c;
  c.doorIn = std::move(p.a);
  c.callerIn = std::move(p.b);
  return c;
}
Connection TcpConnection() {
  auto p = tamarack::testing::LoopbackTcp();
  Connection c;
  c.doorIn = std::move(p.a);
  c.callerIn = std::move(p.b);
  return c;
}

// A function rather than a ready connection, because the tests close or shut down what they get
// and need a fresh one for each case.
struct Kind {
  const char* name;
  Connection (*make)();
};
const Kind kKinds[] = {
    {"pipe pair", PipePair},
    {"socket pair", SocketPairConnection},
    {"loopback TCP", TcpConnection},
};

// The values 0 to 255 in order, repeated, so lost, doubled or swapped bytes show up in a
// comparison. Four rounds give 1024 bytes, four of them NUL.
std::string EveryByte(int rounds) {
  std::string all;
  for (int r = 0; r < rounds; ++r) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  }
  return all;
}

TEST(RawLine, BytesInOrderBothWaysNulNeverInput) {
  const std::string all = EveryByte(4);
  std::string allButNul;
  for (char c : all) {
    // ReadChar answers 0 when it has nothing to give, so a NUL from the caller could not be told
    // from silence. Of the 1024 bytes sent, 1020 are expected.
    if (c != '\0') allButNul.push_back(c);
  }
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Connection c = kind.make();
    ASSERT_GE(c.doorIn.get(), 0);
    FakeSystem system;
    // The connection is declared before the line, so it outlives it and the descriptor numbers
    // stay valid for as long as the line exists.
    RawLine line(system, c.doorIn.get(), c.DoorOut(), "test");
    line.Open({});
    EXPECT_EQ(line.ReadChar(), 0);
    EXPECT_FALSE(line.CarrierLost());
    WriteAll(c.CallerOut(), all);
    // The count leaves out the NULs; asking for all 1024 would sit out the full patience waiting
    // for four bytes that are not delivered.
    EXPECT_EQ(ReadLine(line, allButNul.size()), allButNul);
    EXPECT_EQ(line.ReadChar(), 0);
    // Output does carry NUL. The 1024 bytes fit in the kernel's buffers, so one thread can send
    // first and read afterwards.
    line.Transmit(all);
    EXPECT_EQ(ReadSome(c.callerIn.get(), all.size()), all);
    EXPECT_FALSE(line.Event().Pending());
    line.Close();
    EXPECT_GE(fcntl(c.doorIn.get(), F_GETFD), 0) << "Close leaves the BBS's descriptor open";
  }
}

// The caller's ways of vanishing; each is a lost carrier, noticed once.
struct Vanish {
  const char* name;
  std::function<void(Connection&)> act;
};

void Reset(Connection& c) {
  linger l{1, 0};  // close with a reset instead of an orderly end
  // The option has to be set before the close, which is when the kernel looks at it.
  setsockopt(c.callerIn.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  c.callerIn.Reset();
}

TEST(RawLine, HangUpNoticedByCarrierLostAndByTransmit) {
  const Vanish vanishes[] = {
      {"closes",
       [](Connection& c) {
         c.callerIn.Reset();
         c.callerOut.Reset();
       }},
      {"shuts its sending side",
       [](Connection& c) {
         // Half a hang-up: callerIn stays open in both branches, so the door's writes can still
         // succeed and the end of its input is what gives the caller away.
         if (c.socket)
           shutdown(c.callerIn.get(), SHUT_WR);
         else
           c.callerOut.Reset();
       }},
  };
  for (const Kind& kind : kKinds) {
    for (const Vanish& v : vanishes) {
      for (bool byTransmit : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + ", caller " + v.name +
                     (byTransmit ? ", Transmit" : ", CarrierLost"));
        Connection c = kind.make();
        FakeSystem system;
        RawLine line(system, c.doorIn.get(), c.DoorOut(), "test");
        line.Open({});
        WriteAll(c.CallerOut(), "bye");
        v.act(c);
        if (byTransmit) {
          // Writing to a caller who is gone fails at once or on the next write.
          line.Transmit(std::string(70000, 'x'));
          line.Transmit("x");
          if (std::string(v.name) == "closes") {
            // Checked before CarrierLost is called, since that call can itself discover the loss;
            // here Transmit must have noted it.
            EXPECT_TRUE(line.Event().Pending());
            EXPECT_TRUE(line.CarrierLost());
          }
        } else {
          EXPECT_TRUE(tamarack::testing::WaitForLine(line));
          EXPECT_EQ(ReadLine(line, 3), "bye") << "what came before the hang-up is read";
        }
        EXPECT_TRUE(line.CarrierLost());
        EXPECT_TRUE(line.Event().Pending());
        // After the Transmit cases "bye" is still unread. Draining it leaves the line with neither
        // input nor news for the two checks that follow.
        while (line.ReadChar() != 0) {
        }
        EXPECT_EQ(line.PollFd(), -1);
        EXPECT_FALSE(tamarack::testing::WaitForLine(line, 20)) << "no wake-ups after the loss";
        line.Close();
      }
    }
  }
}

TEST(RawLine, ConnectionResetIsALostCarrier) {
  Connection c = TcpConnection();
  FakeSystem system;
  RawLine line(system, c.doorIn.get(), c.doorIn.get(), "test");
  line.Open({});
  line.Transmit("unread");  // unread data on the caller's side makes its close a reset
  // Waiting for one byte proves the data has arrived, and leaves the other five unread when the
  // caller closes.
  ASSERT_EQ(ReadSome(c.callerIn.get(), 1), "u");
  Reset(c);
  EXPECT_TRUE(tamarack::testing::WaitForLine(line));
  EXPECT_TRUE(line.CarrierLost());
  line.Transmit("more");
  EXPECT_TRUE(line.Event().Pending());
  line.Close();
}

// A caller who stops reading holds Transmit back (nothing is dropped); one who then vanishes
// releases it.
TEST(RawLine, TransmitWaitsForRoomAndIsReleasedByAHangUp) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string big = EveryByte(4096);  // 1 MiB: far more than any kernel buffer
    {
      Connection c = kind.make();
      FakeSystem system;
      RawLine line(system, c.doorIn.get(), c.DoorOut(), "test");
      line.Open({});
      std::string got;
      // The reader needs its own thread, because Transmit cannot finish until someone makes room.
      // The result is looked at after the join, so the threads never share it.
      std::thread reader([&] { got = ReadSome(c.callerIn.get(), big.size()); });
      line.Transmit(big);
      reader.join();
      EXPECT_EQ(got.size(), big.size());
      EXPECT_TRUE(got == big);
      EXPECT_FALSE(line.Event().Pending());
      line.Close();
    }
    {
      Connection c = kind.make();
      FakeSystem system;
      RawLine line(system, c.doorIn.get(), c.DoorOut(), "test");
      line.Open({});
      // Small socket buffers, so that the transmission is still going when the caller goes.
      const int small = 16384;
      // On pipes both calls fail and change nothing, which does no harm: a pipe's default buffer
      // is far smaller than the 1 MiB being sent.
      setsockopt(c.DoorOut(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      setsockopt(c.callerIn.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      std::thread vanisher([&] {
        ReadSome(c.callerIn.get(), 1);  // the transmission has begun
        c.callerIn.Reset();
        c.callerOut.Reset();
      });
      line.Transmit(big);
      vanisher.join();
      EXPECT_TRUE(line.Event().Pending());
      EXPECT_TRUE(line.CarrierLost());
      line.Close();
    }
  }
}

TEST(RawLine, DtrZeroClosesOurSide) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Connection c = kind.make();
    FakeSystem system;
    RawLine line(system, c.doorIn.get(), c.DoorOut(), "test");
    line.Open({});
    line.SetDtr(0);
    char b = 0;
    // Zero is end of file. The read blocks, so if SetDtr(0) left the sending side open this would
    // hang instead of returning.
    EXPECT_EQ(read(c.callerIn.get(), &b, 1), 0) << "the caller sees the end";
    // The connection still owns the number and closes it later; had it been freed early, that
    // close could hit an unrelated descriptor opened since.
    EXPECT_GE(fcntl(c.doorIn.get(), F_GETFD), 0) << "the descriptor number stays valid";
    // Raising DTR again does not bring the caller back: the line must still report the loss.
    line.SetDtr(1);
    line.Transmit("ATH1\r\n");
    EXPECT_TRUE(line.CarrierLost());
    line.Close();
  }
}

}  // namespace
