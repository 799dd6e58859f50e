// The telnet core alone: bytes in, data and answers out, every case also fed in pieces.
#include "platform/serial/telnet_core.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using tamarack::platform::TelnetCore;

// IAC WILL ECHO, IAC WILL SGA, IAC DO SGA, IAC WILL BINARY, IAC DO BINARY.
constexpr auto kOffer = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"sv;
// The caller's telnet agreeing to all of it.
constexpr auto kAgree = "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"sv;

struct ReceiveCase {
  std::string_view name, wire, data, replies;
};

const ReceiveCase kReceive[] = {
    {"plain", "abc"sv, "abc"sv, ""sv},
    {"doubled 0xFF is one data byte",
     "a\xFF\xFF"
     "b"sv,
     "a\xFF"
     "b"sv,
     ""sv},
    // Line ends are data here: the caller's keys above every line fold them (CallerKeys).
    {"CR NUL as it came", "\r\0x"sv, "\r\0x"sv, ""sv},
    {"CR LF as it came", "\r\nx"sv, "\r\nx"sv, ""sv},
    {"CR CR LF", "\r\r\n"sv, "\r\r\n"sv, ""sv},
    {"lone LF and NUL stay", "\n\0"sv, "\n\0"sv, ""sv},
    {"CR then data", "\ra"sv, "\ra"sv, ""sv},
    {"commands taken out",
     "a\xFF\xF1"
     "b\xFF\xF6"
     "c"sv,
     "abc"sv, ""sv},
    {"window size subnegotiation",
     "a\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
     "b"sv,
     "ab"sv, ""sv},
    {"0xFF inside a subnegotiation", "\xFF\xFA\x18\x00\xFF\xFFx\xFF\xF0z"sv, "z"sv, ""sv},
    {"DO an option the door lacks", "\xFF\xFD\x1F"sv, ""sv, "\xFF\xFC\x1F"sv},
    {"WILL an option the door lacks", "x\xFF\xFB\x18y"sv, "xy"sv, "\xFF\xFE\x18"sv},
    {"DO ECHO unasked", "\xFF\xFD\x01"sv, ""sv, "\xFF\xFB\x01"sv},
    {"WILL ECHO refused", "\xFF\xFB\x01"sv, ""sv, "\xFF\xFE\x01"sv},
    // Compression (COMPRESS2, option 86) is never agreed, so its start changes nothing.
    {"COMPRESS2 offered and asked for, refused both ways", "\xFF\xFB\x56\xFF\xFD\x56"sv, ""sv,
     "\xFF\xFE\x56\xFF\xFC\x56"sv},
    {"COMPRESS2 start ignored, Enter after it kept",
     "\xFF\xFA\x56\xFF\xF0"
     "abc\r"sv,
     "abc\r"sv, ""sv},
    {"COMPRESS2 start ended by a command", "\xFF\xFA\x56\xFF\xF1x\xFF\xFF"sv, "x\xFF"sv, ""sv},
    {"a subnegotiation ended by another", "\xFF\xFA\x18\x01\xFF\xFA\x56\xFF\xF0z"sv, "z"sv, ""sv},
    {"IAC SB 0xFF", "\xFF\xFA\xFF\xFF\xFF\xFF\xF0z"sv, "z"sv, ""sv},
    {"an option byte 0xFF after WILL", "\xFF\xFB\xFFz"sv, "z"sv, "\xFF\xFE\xFF"sv},
};

struct Result {
  std::string data, replies;
};

Result Feed(const std::vector<std::string_view>& pieces) {
  TelnetCore core;
  Result r;
  for (std::string_view p : pieces) {
    core.Receive(p, r.data);
    r.replies += core.TakeReplies();
  }
  return r;
}

TEST(TelnetCore, ReceiveWholeAndSplitAtEveryByte) {
  for (const ReceiveCase& c : kReceive) {
    SCOPED_TRACE(std::string(c.name));
    const Result whole = Feed({c.wire});
    EXPECT_EQ(whole.data, c.data);
    EXPECT_EQ(whole.replies, c.replies);
    for (std::size_t cut = 1; cut < c.wire.size(); ++cut) {
      const Result split = Feed({c.wire.substr(0, cut), c.wire.substr(cut)});
      EXPECT_EQ(split.data, c.data) << "cut at " << cut;
      EXPECT_EQ(split.replies, c.replies) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.wire.size(); ++i) bytes.push_back(c.wire.substr(i, 1));
    EXPECT_EQ(Feed(bytes).data, c.data);
  }
}

// A caller's COMPRESS2 start followed by a stream: every byte after it comes out as it came,
// one for one, never inflated.
TEST(TelnetCore, InputIsNeverDecompressed) {
  std::string stream;
  for (int i = 0; stream.size() < 51200; ++i) stream += static_cast<char>(0x20 + i * 7 % 95);
  const std::string wire = std::string("\xFF\xFA\x56\xFF\xF0", 5) + stream + "\r";
  TelnetCore core;
  std::string data;
  for (std::size_t at = 0; at < wire.size(); at += 4096) {
    core.Receive(std::string_view(wire).substr(at, 4096), data);
  }
  EXPECT_EQ(data.size(), stream.size() + 1);
  EXPECT_TRUE(data == stream + "\r");
  EXPECT_EQ(core.TakeReplies(), "");
}

TEST(TelnetCore, OffersOnceAndNotAgainOnceAgreed) {
  TelnetCore core;
  core.Start();
  EXPECT_EQ(core.TakeReplies(), kOffer);
  std::string data;
  core.Receive(kAgree, data);
  EXPECT_EQ(data, "");
  EXPECT_EQ(core.TakeReplies(), "") << "agreement needs no answer";
  core.Start();
  EXPECT_EQ(core.TakeReplies(), "") << "a line reset offers nothing already agreed";
}

TEST(TelnetCore, SendDoublesOnly0xFF) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string expected = all;
  expected.insert(expected.size() - 1, 1, '\xFF');
  TelnetCore core;
  std::string wire;
  core.Send(all, wire);
  EXPECT_EQ(wire, expected);
  wire.clear();
  core.Send("\xFF\xFF"sv, wire);
  EXPECT_EQ(wire, "\xFF\xFF\xFF\xFF"sv);
  EXPECT_FALSE(core.HasReplies());
}

// Whatever a caller sends, the core neither crashes nor stays deaf: after the noise, a clean
// end of any subnegotiation lets plain data through again.
TEST(TelnetCore, NoiseNeverCrashesNorDeafens) {
  std::mt19937 random(1234);
  TelnetCore core;
  std::string data;
  for (int round = 0; round < 200; ++round) {
    std::string noise(512, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 4 == 0 ? 0xFF : random() & 0xFF);
    core.Receive(noise, data);
    core.TakeReplies();
  }
  data.clear();
  core.Receive("\xFF\xF0\xFF\xF0hello"sv, data);
  EXPECT_TRUE(data.ends_with("hello")) << data.size();
}

}  // namespace
