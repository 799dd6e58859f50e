// The caller's character conventions: the PC character set to UTF-8 and back, the line ends
// folded, and the decorator that does both over a recording line and over a socket pair.
#include "platform/serial/charset_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/serial/stream_line.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::CallerKeys;
using tamarack::platform::Charset;
using tamarack::platform::CharsetLine;
using tamarack::platform::FakeClock;
using tamarack::platform::FakeSystem;
using tamarack::platform::PcToUtf8;
using tamarack::platform::RecordingLine;

// One row of the outgoing table: the bytes the door sends and the UTF-8 they must become. Both are
// std::string, not C strings, so that a row can hold a NUL when its length is given.
struct OutCase {
  const char* name;
  std::string pc;
  std::string utf8;
};

// Some literals are cut in two because a hex escape takes every hex digit that follows: "\x1B"
// next to "c" in one literal would be read as the single escape \x1Bc. The controls row gives its
// length, 7, since a C string would end at its leading NUL. The expected bytes are written out by
// hand: 0xC9 is U+2554, which is E2 95 94.
const std::vector<OutCase> kOutCases = {
    {"TextPasses", "Hello, caller ~{}|", "Hello, caller ~{}|"},
    {"ControlsPass", std::string("\0\a\b\t\n\f\r", 7), std::string("\0\a\b\t\n\f\r", 7)},
    {"EscapeSequencesPassWhole",
     "\x1B[1;31;40m\x1B[5;10f\x1B[2J\x1B[s\x1B[?7h\x1B[0m\x1B"
     "c",
     "\x1B[1;31;40m\x1B[5;10f\x1B[2J\x1B[s\x1B[?7h\x1B[0m\x1B"
     "c"},
    {"Box", "\xC9\xCD\xBB\xBA\xC8\xBC",
     "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x95\x91\xE2\x95\x9A\xE2\x95\x9D"},
    {"Blocks", "\xB0\xB1\xB2\xDB\xDC\xDF",
     "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88\xE2\x96\x84\xE2\x96\x80"},
    {"Accented", "Caf\x82 \x87\x9A", "Caf\xC3\xA9 \xC3\xA7\xC3\x9C"},
    {"NoBreakSpace", "\xFF", "\xC2\xA0"},
    // Codes 1-6, 11, 14-26, 28-31 and 127 are printed text: their glyphs.
    {"GlyphsOfLowCodes", "\x01\x02\x06\x0B\x0E\x0F\x10\x1A\x1C\x1F\x7F",
     "\xE2\x98\xBA\xE2\x98\xBB\xE2\x99\xA0\xE2\x99\x82\xE2\x99\xAB\xE2\x98\xBC\xE2\x96\xBA"
     "\xE2\x86\x92\xE2\x88\x9F\xE2\x96\xBC\xE2\x8C\x82"},
    // A PC character ends a sequence on the local console too: it is shown as itself.
    {"PcCharacterInsideASequence", "\x1B[1\xDBm", "\x1B[1\xE2\x96\x88m"},
    {"ColouredBox", "\x1B[1;33;44m\xDA\xC4\xBF\x1B[0m\r\n",
     "\x1B[1;33;44m\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\x1B[0m\r\n"},
};

// Holds no state; it only ties the table's rows to the test below.
class Outgoing : public ::testing::TestWithParam<OutCase> {};

TEST_P(Outgoing, BecomesUtf8) {
  const OutCase& c = GetParam();
  EXPECT_EQ(PcToUtf8(c.pc), c.utf8);
  // Split anywhere, the pieces translate to the same bytes.
  for (std::size_t at = 1; at < c.pc.size(); ++at) {
    // The two calls share no state, so a cut inside an escape sequence must not change how the
    // rest of it is translated. The loop leaves out empty pieces, so a one-byte row is checked
    // only whole.
    EXPECT_EQ(PcToUtf8(c.pc.substr(0, at)) + PcToUtf8(c.pc.substr(at)), c.utf8) << at;
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(PcToUtf8, Outgoing, ::testing::ValuesIn(kOutCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Every code at every place in an eight-byte run gives its glyph, or itself for the controls
// and printable ASCII.
TEST(PcToUtf8, EveryCodeAtEveryPlaceOfARun) {
  // The length keeps the leading NUL in the string; without it the string would be empty and every
  // control would be expected as a glyph.
  const std::string pass("\0\a\b\t\n\f\r\x1B", 8);
  for (int code = 0; code < 256; ++code) {
    const char ch = static_cast<char>(code);
    std::string expected;
    // 0x7F is left out of the printable range on purpose: it has a glyph, as the table above
    // shows.
    if (pass.find(ch) != std::string::npos || (code >= 0x20 && code < 0x7F)) {
      expected.assign(1, ch);
    } else {
      // The expected glyph comes from the shared code page functions, so this test checks where
      // and whether a code is translated. The hand-written bytes in kOutCases check the glyphs
      // themselves.
      tamarack::platform::AppendUtf8(
          expected, tamarack::platform::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    }
    // Places 0 to 16 put the code at each offset of an eight-byte block twice and at the start of
    // a third. The string is 20 long, so at least three plain bytes follow the code and show that
    // copying goes on correctly after it.
    for (std::size_t at = 0; at < 17; ++at) {
      std::string pc(20, 'x');
      pc[at] = ch;
      EXPECT_EQ(PcToUtf8(pc), std::string(at, 'x') + expected + std::string(19 - at, 'x'))
          << code << " at " << at;
    }
  }
}

// One row of the incoming table: the raw bytes from the caller, and whether they are to be decoded
// as UTF-8 or taken as PC bytes. Line ends are folded in both modes.
struct InCase {
  const char* name;
  bool utf8;
  std::string typed;
  std::string read;  // what the kit reads
};

// Only a LF straight after a CR is swallowed. In CrLfLf the CR gives an Enter, the first LF
// nothing and the second LF another Enter, so two are read; in LfCr both bytes count. A character
// between CR and LF breaks the pair. A broken UTF-8 character vanishes without taking the byte
// that broke it: E2 95 followed by CR still gives the Enter.
const std::vector<InCase> kInCases = {
    {"Ascii", true, "abc 123", "abc 123"},
    {"Accented", true, "\xC3\xA9\xC3\xA7", "\x82\x87"},
    {"BoxCharacter", true, "\xE2\x95\x90", "\xCD"},
    {"NoBreakSpace", true, "\xC2\xA0", "\xFF"},
    {"NotInThePcSetDropped", true,
     "a\xE2\x82\xAC"
     "b",
     "ab"},  // the euro sign
    {"FourByteCharacterDropped", true,
     "a\xF0\x9F\x98\x80"
     "b",
     "ab"},                                                        // an emoji
    {"GlyphOfAControlIsNotTheControl", true, "\xE2\x98\xBA", ""},  // no Ctrl-A
    {"HalfCharacterDropped", true,
     "\xC3"
     "x",
     "x"},
    {"HalfCharacterBeforeEnter", true, "\xE2\x95\r", "\r"},
    {"StrayContinuationDropped", true, "\x80\xBFx", "x"},
    {"OverlongDropped", true, "\xC0\xAF\xE0\x80\xAFz", "z"},
    {"SurrogateDropped", true, "\xED\xA0\x80z", "z"},
    {"PastTheLastCharacterDropped", true, "\xF4\x90\x80\x80z", "z"},
    {"NoCharacterStartsWithThese", true, "\xF5\xFF\xFEz", "z"},
    {"Cp437PassesThePcBytes", false, "\xC3\xA9\x82", "\xC3\xA9\x82"},
    {"Cr", false, "a\r", "a\r"},
    {"Lf", false, "a\n", "a\r"},
    {"CrLf", false, "a\r\nb\r\n", "a\rb\r"},
    {"LfLf", false, "\n\n", "\r\r"},
    {"CrCr", false, "\r\r", "\r\r"},
    {"LfCr", false, "\n\r", "\r\r"},
    {"CrLfLf", false, "\r\n\n", "\r\r"},
    {"Utf8CrLf", true, "\xC3\xA9\r\n\n", "\x82\r\r"},
    {"CrThenCharacterThenLf", true, "\r\xC3\xA9\n", "\r\x82\r"},
};

class Incoming : public ::testing::TestWithParam<InCase> {};

TEST_P(Incoming, IsFolded) {
  const InCase& c = GetParam();
  CallerKeys keys(c.utf8);
  std::string read;
  // One CallerKeys takes the whole row, since a half character and a preceding CR are remembered
  // from byte to byte. A byte that makes no key gives an empty result and adds nothing.
  for (char b : c.typed) {
    if (auto k = keys.Push(static_cast<std::uint8_t>(b))) read.push_back(static_cast<char>(*k));
  }
  EXPECT_EQ(read, c.read);
}

INSTANTIATE_TEST_SUITE_P(CallerKeys, Incoming, ::testing::ValuesIn(kInCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ParseCharset, TheSetting) {
  struct Case {
    std::optional<std::string> value;
    Charset charset;
    bool problem;
    // Stays false for all rows but the two spellings of auto.
    bool detect = false;
  };
  // The setting auto is no charset of its own: ParseCharset gives cp437 without a problem, and
  // AsksDetection tells it apart from a plain cp437. Unknown words also fall back to cp437 but
  // fill in the problem. The autodetect row shows that the whole word must match, not just its
  // start.
  for (const Case& c :
       {Case{std::nullopt, Charset::kCp437, false}, Case{"", Charset::kCp437, false},
        Case{"cp437", Charset::kCp437, false}, Case{"CP437", Charset::kCp437, false},
        Case{"utf-8", Charset::kUtf8, false}, Case{"UTF-8", Charset::kUtf8, false},
        Case{"utf8", Charset::kUtf8, false}, Case{"latin1", Charset::kCp437, true},
        Case{"auto", Charset::kCp437, false, true}, Case{"AUTO", Charset::kCp437, false, true},
        Case{"autodetect", Charset::kCp437, true}}) {
    // Fresh for each row, so text left by an earlier row cannot pass for a problem of this one.
    std::string problem;
    EXPECT_EQ(tamarack::platform::ParseCharset(c.value, problem), c.charset)
        << c.value.value_or("-");
    EXPECT_EQ(!problem.empty(), c.problem) << c.value.value_or("-");
    EXPECT_EQ(tamarack::platform::AsksDetection(c.value), c.detect) << c.value.value_or("-");
  }
}

// The decorator over a recording line on the fake clock.
struct Decorated {
  explicit Decorated(Charset charset, std::string problem = {}) {
    auto inner = std::make_unique<RecordingLine>(clock);
    // Taken before the move: afterwards the decorator owns the line, and this pointer is the
    // test's way to reach it.
    recording = inner.get();
    line = std::make_unique<CharsetLine>(system, std::move(inner), charset, std::move(problem));
  }
  // Everything the kit would read now.
  std::string ReadAll() {
    // ReadChar gives 0 when no key is ready, which ends the loop. A half-received character also
    // reads as 0, so an empty result does not mean that no bytes came.
    std::string out;
    for (int c; (c = line->ReadChar()) != 0;) out.push_back(static_cast<char>(c));
    return out;
  }
  FakeClock clock;
  FakeSystem system;
  RecordingLine* recording = nullptr;
  // Declared last, so it is destroyed first, while the clock and system given to the lines still
  // exist. The recording pointer is valid only as long as this line is.
  std::unique_ptr<CharsetLine> line;
};

TEST(CharsetLine, TranslatesWhatTheDoorSendsUnderUtf8Only) {
  const std::string screen = "\x1B[2J\x1B[1;1f\xC9\xCD\xBB Caf\x82\r\n";
  for (const Charset charset : {Charset::kUtf8, Charset::kCp437}) {
    Decorated d(charset);
    d.line->Open({});
    d.line->Transmit(screen);
    EXPECT_EQ(d.recording->sent, charset == Charset::kUtf8 ? PcToUtf8(screen) : screen);
  }
}

TEST(CharsetLine, ALongTransmitIsTranslatedWhole) {
  std::string screen;
  // Each round adds 11 bytes, 440000 in all, and the two glyphs grow to three bytes each, which
  // makes 600000 on the wire. A buffer boundary inside the decorator would thus fall at many
  // different points of a sequence or glyph.
  for (int i = 0; i < 40000; ++i) screen += "\x1B[1;3" + std::to_string(i % 8) + "m\xDB\xB1 x";
  Decorated d(Charset::kUtf8);
  d.line->Open({});
  d.line->Transmit(screen);
  EXPECT_EQ(d.recording->sent, PcToUtf8(screen));
}

TEST(CharsetLine, ACharacterSplitAcrossReadsIsHeldUntilComplete) {
  Decorated d(Charset::kUtf8);
  d.line->Open({});
  // Each delay counts from the piece before, so the pieces are due at 0, 100 and 200 ms. E2 95 90
  // is complete only with the third and is then the PC character 0xCD; the b behind it comes out
  // in the same read.
  d.recording->Receive("a\xE2");
  d.recording->Receive("\x95", 100);
  d.recording->Receive(
      "\x90"
      "b",
      100);
  EXPECT_EQ(d.ReadAll(), "a");
  d.clock.Advance(100);
  EXPECT_EQ(d.ReadAll(), "");
  EXPECT_FALSE(d.line->InputReady());  // nothing left that could make a key now
  d.clock.Advance(100);
  EXPECT_EQ(d.ReadAll(),
            "\xCD"
            "b");
}

TEST(CharsetLine, ALineFeedInALaterReadAfterACarriageReturnIsNoSecondEnter) {
  for (const Charset charset : {Charset::kUtf8, Charset::kCp437}) {
    Decorated d(charset);
    d.line->Open({});
    // The CR is due now, the line feeds at 500 and 1000 ms. The first LF belongs to the CR however
    // late it comes, and using it up ends the pair, so the second one counts.
    d.recording->Receive("\r");
    d.recording->Receive("\n", 500);
    d.recording->Receive("\n", 500);
    EXPECT_EQ(d.ReadAll(), "\r");
    d.clock.Advance(500);
    EXPECT_EQ(d.ReadAll(), "");
    d.clock.Advance(500);
    EXPECT_EQ(d.ReadAll(), "\r");  // a LF of its own is an Enter
  }
}

// What came before the first byte of the door's first screen answers nothing: dropped whole,
// with the LF of a dropped CR and the rest of a character begun; what comes after it counts,
// and a reopen (a line reset) keeps what was typed meanwhile.
TEST(CharsetLine, KeysTypedBeforeTheFirstScreenAreDropped) {
  for (const Charset charset : {Charset::kUtf8, Charset::kCp437}) {
    SCOPED_TRACE(charset == Charset::kUtf8 ? "utf-8" : "cp437");
    Decorated d(charset);
    d.recording->Receive("y");
    d.line->Open({});
    d.recording->Receive("\r");
    d.line->Transmit("");  // nothing sent: no screen yet
    // The first byte sent drops both the y from before the opening and the CR from after it. The
    // LF that arrives next still belongs to that dropped CR, so only the k is read.
    d.line->Transmit("\x1B[2J");
    d.recording->Receive("\nk");
    EXPECT_EQ(d.ReadAll(), "k");
    d.line->Close();
    d.recording->Receive("\r");
    d.line->Open({});
    // The dropping happens once in the life of the line, not once per opening, so the CR typed
    // while it was closed survives this first transmit after the reopen.
    d.line->Transmit("again");
    EXPECT_EQ(d.ReadAll(), "\r");

    Decorated half(charset);
    half.line->Open({});
    half.recording->Receive("n\xC3");
    half.line->Transmit("\x1B[2J");
    // Under UTF-8 this A9 is the tail of the character whose C3 was dropped, so it gives nothing.
    // Under cp437 each byte is a character, so A9 is a new key and is kept.
    half.recording->Receive("\xA9k");
    EXPECT_EQ(half.ReadAll(), charset == Charset::kUtf8 ? "k" : "\xA9k");
  }
}

TEST(CharsetLine, ForwardsTheLineCalls) {
  Decorated d(Charset::kUtf8);
  d.recording->adoptsHandle = true;
  EXPECT_TRUE(d.line->AdoptHandle(5));
  d.line->Open({2, 0, 8, 0, 0, 2});
  EXPECT_TRUE(d.line->IsOpen());
  EXPECT_EQ(d.recording->Settings().port, 2);
  d.line->SetDtr(0);
  d.line->SetDtr(1);
  d.recording->resettable = false;
  EXPECT_FALSE(d.line->Resettable());
  d.recording->Receive("x", 250);
  EXPECT_EQ(d.line->NextEventMs(), d.clock.NowMs() + 250);
  EXPECT_FALSE(d.line->CarrierLost());
  d.line->Close();
  EXPECT_FALSE(d.line->IsOpen());
  // The list is compared whole, so the decorator may neither lose nor reorder these calls, nor add
  // recorded ones of its own.
  EXPECT_EQ(d.recording->calls,
            (std::vector<std::string>{"AdoptHandle 5", "Open", "DTR0", "DTR1", "Close"}));
}

// The kit's handler is on the event of the line beneath, which raises it, and which knows
// whether the kit handles stalls.
TEST(CharsetLine, TheKitSeesTheEventOfTheLineBeneath) {
  {
    Decorated d(Charset::kUtf8);
    // The addresses are compared because it must be one and the same object: a handler installed
    // on a separate event would not run when the inner line raises its own.
    EXPECT_EQ(&d.line->Event(), &d.recording->Event());
    int runs = 0;
    d.line->Event().Install([&] { ++runs; });
    d.line->Event().Enable();
    d.line->Open({});
    d.recording->carrierLost = true;
    d.line->Transmit("x");
    d.line->Event().RunIfPending();
    EXPECT_EQ(runs, 1);
  }
  for (const bool handled : {true, false}) {
    Decorated d(Charset::kUtf8);
    d.line->Event().Install([] {});
    if (handled) d.line->Event().Enable();
    d.line->Open({});
    d.recording->StopReadingAfter(2);
    d.line->Transmit("\xDB\xDB");  // six bytes on the wire
    // Unsent counts translated bytes, not PC characters: two blocks make six bytes, two are taken,
    // four remain. The cut falls inside the first glyph, and the flush below must go on from there
    // for the text to come out whole.
    EXPECT_EQ(d.line->Unsent(), 4u);
    // An installed handler is not enough: the stall is left pending for the kit only when the
    // event is enabled too.
    EXPECT_EQ(d.line->Event().StallPending(), handled);
    d.recording->ReadAgainAfter(0);
    EXPECT_TRUE(d.line->Flush(0));
    EXPECT_EQ(d.recording->sent, "\xE2\x96\x88\xE2\x96\x88");
  }
}

TEST(CharsetLine, AnUnknownSettingIsToldOnceAtTheFirstOpen) {
  FakeSystem system;
  system.env["TAMARACK_CHARSET"] = "latin1";
  FakeClock clock;
  auto line = tamarack::platform::WithCharset(system, std::make_unique<RecordingLine>(clock));
  // Building the line reads the setting but must print nothing yet. The later comparison covers
  // all the error text, so a second message at the reopening would fail it.
  EXPECT_EQ(system.errors, "");
  line->Open({});
  line->Close();
  line->Open({});
  EXPECT_EQ(system.errors,
            "Tamarack: the caller's line: TAMARACK_CHARSET=latin1 is not understood; use cp437, "
            "utf-8 or auto. The caller gets the PC bytes (cp437)\n");
  line->Transmit("\xCD");
  // WithCharset returns the general line type, and the decorator is expected even when the bytes
  // pass unchanged, as here under cp437.
  auto* charset = dynamic_cast<CharsetLine*>(line.get());
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(charset->CharsetInUse(), Charset::kCp437);
  EXPECT_EQ(static_cast<RecordingLine&>(charset->Inner()).sent, "\xCD");
}

// Over real descriptors: a socket pair, the caller's end written and read by the test.
TEST(CharsetLine, OverASocketPair) {
  auto pair = tamarack::testing::SocketPair();
  FakeSystem system;
  system.env["TAMARACK_CHARSET"] = "utf-8";
  // The socket's one descriptor serves for both reading and writing. The pair is declared before
  // the line, so it outlives it.
  auto line = tamarack::platform::WithCharset(
      system, std::make_unique<tamarack::platform::RawLine>(system, pair.a.get(), pair.a.get(),
                                                            "TAMARACK_LINE=fd:3"));
  line->Open({});
  line->Transmit("\x1B[1;37;44m\xC9\xCD\xBB\x1B[0m");
  const std::string want = "\x1B[1;37;44m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\x1B[0m";
  EXPECT_EQ(tamarack::testing::ReadSome(pair.b.get(), want.size()), want);
  // The lone C3 makes the descriptor readable and so ends the wait, though it gives no key. The
  // next write completes it to 0x82, and the LF behind the CR is folded away, which leaves the
  // final 0.
  tamarack::testing::WriteAll(pair.b.get(), "\xC3");
  ASSERT_TRUE(tamarack::testing::WaitForLine(*line));
  EXPECT_EQ(line->ReadChar(), 0);  // half a character: nothing yet
  tamarack::testing::WriteAll(pair.b.get(), "\xA9\r\n");
  ASSERT_TRUE(tamarack::testing::WaitForLine(*line));
  EXPECT_EQ(line->ReadChar(), 0x82);
  EXPECT_EQ(line->ReadChar(), '\r');
  EXPECT_EQ(line->ReadChar(), 0);
  pair.b.Reset();  // the caller hangs up
  // The hang-up has to reach this end before the carrier is asked about, and it wakes the wait
  // just as data does.
  ASSERT_TRUE(tamarack::testing::WaitForLine(*line));
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_TRUE(line->Event().Pending());
  line->Close();
}

}  // namespace
