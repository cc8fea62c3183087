// Reading keys: the ring of 50, the waits, next and last key, mouse events
// on request, key actions and cancellation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

using testsupport::ConsoleCancelled;
using testsupport::ConsoleFixture;

TEST(ConsoleKeysTest, KeysComeInOrderAndBecomeTheLastKey) {
  ConsoleFixture f;
  f.terminal.PushKeys({key::kF7, key::kEnter});
  f.terminal.PushText("k\xA8");
  // Two keys and a text already wait in the terminal, yet this gives 0: the last key is set by
  // reading a key, not by its arrival.
  EXPECT_EQ(f.console.LastKey(), 0);
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), key::kF7);
  EXPECT_EQ(f.console.LastKey(), key::kF7);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), key::kEnter);
  EXPECT_EQ(f.console.ReadKey(Wait::Seconds(1)), 'k');
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 0xA8);  // bytes above 127 stay positive
  EXPECT_EQ(f.console.LastKey(), 0xA8);
}

// Zero means that no key came. It is returned but not stored, so a read that times out keeps kPgDn
// as the last key.
TEST(ConsoleKeysTest, NoKeyGivesZeroAndLeavesTheLastKey) {
  ConsoleFixture f;
  f.terminal.PushKey(key::kPgDn);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), key::kPgDn);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 0);
  EXPECT_EQ(f.console.ReadKey(Wait::Seconds(0.5)), 0);
  EXPECT_EQ(f.console.LastKey(), key::kPgDn);
}

TEST(ConsoleKeysTest, WaitsReachTheTerminalAsTimeouts) {
  ConsoleFixture f;
  f.console.ReadKey(Wait::None());
  EXPECT_EQ(f.terminal.poll_timeouts(), (std::vector<int>{0}));
  f.terminal.ResetRecords();
  f.console.ReadKey(Wait::Seconds(2));
  // ReadKey first polls with 0 to collect what is ready and polls again with the real wait only if
  // that brought nothing. Wait::None stops after the first poll, and two seconds become 2000 ms.
  EXPECT_EQ(f.terminal.poll_timeouts(), (std::vector<int>{0, 2000}));
  f.terminal.ResetRecords();
  // The pause makes the first poll come back empty. Without it that poll would bring the 'a' and
  // the unlimited wait, -1, would not be recorded.
  f.terminal.PushPause();
  f.terminal.PushKey('a');
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), 'a');
  EXPECT_EQ(f.terminal.poll_timeouts(), (std::vector<int>{0, -1}));
  EXPECT_EQ(Wait::Seconds(-3).ms, 0);
  // 1e12 seconds are 1e15 ms, more than an int holds, so the wait is held at the largest int. A
  // negative wait becomes 0 in the same way, not the -1 that means no limit.
  EXPECT_EQ(Wait::Seconds(1e12).ms, 2147483647);
}

TEST(ConsoleKeysTest, NextKeyPeeksWithoutTaking) {
  ConsoleFixture f;
  EXPECT_EQ(f.console.NextKey(), 0);
  f.terminal.PushKeys({'x', 'y'});
  EXPECT_EQ(f.console.NextKey(), 'x');
  EXPECT_EQ(f.console.NextKey(), 'x');
  // NextKey has moved the keys into the ring by now, but only ReadKey takes one out and makes it
  // the last key.
  EXPECT_EQ(f.console.LastKey(), 0);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 'x');
  EXPECT_EQ(f.console.NextKey(), 'y');
}

TEST(ConsoleKeysTest, RingHoldsFortyNineKeysAndDropsTheRest) {
  ConsoleFixture f;
  // The codes run from 101 to 152. The ring keeps the first 49, 101 to 149; 150 to 152 are dropped
  // for good, which is why the read after the loop finds nothing.
  for (int i = 1; i <= 52; ++i) f.terminal.PushKey(100 + i);
  EXPECT_EQ(f.console.NextKey(), 101);  // this poll takes everything ready
  for (int i = 1; i <= 49; ++i) ASSERT_EQ(f.console.ReadKey(Wait::None()), 100 + i) << i;
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 0);
  EXPECT_EQ(f.console.LastKey(), 149);
}

TEST(ConsoleKeysTest, KeysTypedAfterAPauseArriveWhenTheProgramWaits) {
  ConsoleFixture f;
  // 80 keys are more than the ring holds. The pause splits them into two lots of 40, so the second
  // lot is fetched only once the first has been read and the ring is empty.
  for (int i = 0; i < 40; ++i) f.terminal.PushKey('a');
  f.terminal.PushPause();
  for (int i = 0; i < 40; ++i) f.terminal.PushKey('b');
  std::string got;
  for (int i = 0; i < 80; ++i) got += static_cast<char>(f.console.ReadKey(Wait::Forever()));
  EXPECT_EQ(got, std::string(40, 'a') + std::string(40, 'b'));
}

TEST(ConsoleKeysTest, CheckpointRunsWhenTheProgramWaits) {
  ConsoleFixture f;
  std::string seen;
  f.terminal.PushKey('a');
  // The callback reads the screen when it runs, not when it is pushed, so it sees text written
  // between the two reads.
  f.terminal.PushCheckpoint([&] { seen = f.Text(0, 0, 5); });
  f.terminal.PushKey('b');
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), 'a');
  f.console.WriteAt(0, 0, "shown");
  EXPECT_EQ(f.console.NextKey(), 0);  // a look without waiting stops there
  EXPECT_EQ(seen, "");
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), 'b');
  EXPECT_EQ(seen, "shown");
}

TEST(ConsoleKeysTest, KeyEventsWithCodeZeroAreNotKeys) {
  ConsoleFixture f;
  // A code of 0 handed on would look like "no key" to the caller, so the event is skipped and the
  // same call goes on to 'q'.
  f.terminal.PushKeys({0, 'q'});
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 'q');
}

TEST(ConsoleKeysTest, MouseEventsOnlyWhenAskedFor) {
  ConsoleFixture f;
  f.terminal.PushKey('a');
  f.terminal.PushMouse(key::kMouseLeftDown, 12, 34);
  f.terminal.PushKey('b');
  // Not asked: the terminal reports no mouse and the click is lost.
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), 'a');
  EXPECT_EQ(f.console.ReadKey(Wait::Forever()), 'b');
  EXPECT_EQ(f.terminal.dropped_mouse_events(), 1);
  EXPECT_FALSE(f.terminal.mouse_reporting());

  f.terminal.PushMouse(key::kMouseLeftDown, 12, 34);
  f.terminal.PushMouse(key::kMouseLeftUp, 0, 0);
  f.terminal.PushKey('c');
  EXPECT_EQ(f.console.ReadKey(Wait::Forever(), true), key::kMouseLeftDown);
  // The release at 0, 0 came in with the same poll. The position must therefore belong to the
  // event returned, not to the one last put into the ring.
  EXPECT_EQ(f.console.mouse_row(), 12);
  EXPECT_EQ(f.console.mouse_col(), 34);
  EXPECT_EQ(f.console.LastKey(), key::kMouseLeftDown);
  EXPECT_FALSE(f.terminal.mouse_reporting());  // on only during the call
  EXPECT_EQ(f.terminal.mouse_on_count(), 1);
  // The second mouse event was taken into the ring by that poll; it is for
  // the caller who asked, and a plain read skips it.
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 'c');
}

TEST(ConsoleKeysTest, ReadingKeysRunsNoActions) {
  ConsoleFixture f;
  int runs = 0;
  // ReadKey only returns the code. Running the action is the caller's part: look it up with
  // KeyAction, check for null, then call it.
  f.console.SetKeyAction(key::kF2, [&] { ++runs; });
  f.terminal.PushKey(key::kF2);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), key::kF2);
  EXPECT_EQ(runs, 0);
  ASSERT_NE(f.console.KeyAction(key::kF2), nullptr);
  (*f.console.KeyAction(key::kF2))();
  EXPECT_EQ(runs, 1);
}

TEST(ConsoleKeysTest, OnlyF1IsBoundAtStart) {
  ConsoleFixture f;
  const std::function<void()>* help = f.console.KeyAction(key::kF1);
  ASSERT_NE(help, nullptr);
  (*help)();  // does nothing
  for (int code : {key::kF10, key::kF7, key::kF2, key::kNone, key::kHome, key::kEnter, key::kEsc,
                   int{'a'}, key::kMouseLeftDown}) {
    EXPECT_EQ(f.console.KeyAction(code), nullptr) << code;
  }
  // Setting a null action removes the binding: KeyAction then gives a null pointer, not a pointer
  // to an empty function that would throw when called.
  f.console.SetKeyAction(key::kF1, nullptr);
  EXPECT_EQ(f.console.KeyAction(key::kF1), nullptr);
}

TEST(ConsoleKeysTest, CancelEventsCallTheHandlerFromEveryPoll) {
  struct Case {
    const char* what;
    // Each case first fills the terminal through push, then makes the one console call that must
    // notice the cancellation.
    void (*push)(MemoryTerminal&);
    void (*poll)(Console&);
  } cases[] = {
      {"cancel in ReadKey", [](MemoryTerminal& t) { t.PushCancel(); },
       [](Console& c) { c.ReadKey(Wait::Forever()); }},
      {"hang-up in ReadKey", [](MemoryTerminal& t) { t.PushHangup(); },
       [](Console& c) { c.ReadKey(Wait::None()); }},
      {"cancel in NextKey", [](MemoryTerminal& t) { t.PushCancel(); },
       [](Console& c) { c.NextKey(); }},
      {"cancel in LastKey", [](MemoryTerminal& t) { t.PushCancel(); },
       [](Console& c) { c.LastKey(); }},
      {"cancel behind waiting keys",
       [](MemoryTerminal& t) {
         // The cancel counts at once, although two keys stand before it: the poll takes in
         // everything ready, so ReadKey throws instead of returning 'a'.
         t.PushKeys({'a', 'b'});
         t.PushCancel();
       },
       [](Console& c) { c.ReadKey(Wait::None()); }},
      {"out of keys", [](MemoryTerminal&) {}, [](Console& c) { c.ReadKey(Wait::Forever()); }},
      {"cancel in a mouse read", [](MemoryTerminal& t) { t.PushCancel(); },
       [](Console& c) { c.ReadKey(Wait::Forever(), true); }},
  };
  for (const Case& c : cases) {
    ConsoleFixture f;
    c.push(f.terminal);
    EXPECT_THROW(c.poll(f.console), ConsoleCancelled) << c.what;
    // The mouse read leaves by an exception here, so reporting has to be switched off on that way
    // out as well as on a normal return.
    EXPECT_FALSE(f.terminal.mouse_reporting()) << c.what;
  }
}

TEST(ConsoleKeysTest, CancellationLinesNameTheChainInnermostFirst) {
  ConsoleFixture f;
  // Frames go onto the chain in the order they are declared, outermost first; the lines list them
  // the other way round, with JUGW after the label.
  RoutineFrame main(f.console.chain(), "TABRINL", 40);
  RoutineFrame browse(f.console.chain(), "BROWSE", 120);
  RoutineFrame read(f.console.chain(), "JUGW", 7);
  f.terminal.PushCancel();
  try {
    f.console.ReadKey(Wait::Forever());
    FAIL() << "no cancellation";
  } catch (const ConsoleCancelled& e) {
    EXPECT_EQ(e.lines, "\nCancelled at: JUGW (7)\nBROWSE (120)\nTABRINL (40)\n");
  }
}

TEST(ConsoleKeysTest, ConsoleCanBeUsedAgainAfterACancelledRead) {
  ConsoleFixture f;
  f.terminal.PushCancel();
  // This key stands behind the cancel. The cancelled read must neither return it nor lose it, so
  // the next read still finds it.
  f.terminal.PushKey('z');
  EXPECT_THROW(f.console.ReadKey(Wait::Forever()), ConsoleCancelled);
  EXPECT_EQ(f.console.ReadKey(Wait::None()), 'z');
  f.terminal.PushCancel();
  EXPECT_THROW(f.console.NextKey(), ConsoleCancelled);
}

TEST(ConsoleKeysDeathTest, WithoutAHandlerCancellationWritesTheLinesAndExitsZero) {
  // The threadsafe style runs the test binary anew for the child process instead of going on from
  // a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The console is built here without the fixture, whose handler throws and would keep the process
  // from exiting. The expected text is a regular expression matched against stderr, hence the
  // escaped parentheses.
  EXPECT_EXIT(
      {
        MemoryTerminal terminal;
        Console console(terminal);
        RoutineFrame main(console.chain(), "TABRINL", 12);
        terminal.PushCancel();
        console.ReadKey(Wait::Forever());
      },
      ::testing::ExitedWithCode(0), "\nCancelled at: TABRINL \\(12\\)\n");
}

TEST(ConsoleKeysDeathTest, AHandlerThatReturnsStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Cancellation does not come back to ReadKey when the handler returns normally: the process
  // still exits with 0. Only a handler that throws, like the fixture's, keeps the program running.
  EXPECT_EXIT(
      {
        MemoryTerminal terminal;
        Console console(terminal);
        console.SetCancelHandler([] { fprintf(stderr, "handler ran\n"); });
        terminal.PushHangup();
        console.ReadKey(Wait::Forever());
      },
      ::testing::ExitedWithCode(0), "handler ran");
}

TEST(ConsoleKeysTest, InsertModeIsConsoleState) {
  ConsoleFixture f;
  EXPECT_FALSE(f.console.insert_mode());
  f.console.set_insert_mode(true);
  EXPECT_TRUE(f.console.insert_mode());
}

}  // namespace
}  // namespace tabrin::screen
