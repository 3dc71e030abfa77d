/*
 * Checks the messages module's texts and streams. Progress and warnings go to standard output
 * unless verbose_mode is set, Format keeps texts of any length, and errors go to standard error
 * with exit status 14.
 */
#include <gtest/gtest.h>

#include "messages.h"

namespace {

// Sets verbose_mode for one test's scope and afterwards sets it back to 0, not to its earlier
// value.
struct Quiet {
  Quiet() { verbose_mode = 1; }
  ~Quiet() { verbose_mode = 0; }
};

TEST(Messages, FormatsOnOutput) {
  testing::internal::CaptureStdout();
  BeginProcessing("Reading x");
  EndProcessing();
  Warning("careful", -1);
  Warning("careful", 0);
  Warnings("a.agm", "odd", 12);
  TextOut("100% done\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nReading x... OK\n\nWarning: careful\n\nWarning at line 0: careful\n"
            "\nWarning at line 12: a.agm : odd\n100% done\n");
}

TEST(Messages, FormatKeepsLongTextsWhole) {
  EXPECT_EQ(Format("%s", ""), "");
  EXPECT_EQ(Format("%.2f %% of %u", 12.5, 7u), "12.50 % of 7");
  // These lengths surround the 512-byte first buffer: 511 fits with its terminator, while 512 and
  // longer take the second formatting.
  for (size_t len : {1u, 510u, 511u, 512u, 513u, 4000u}) {
    const std::string text(len, 'a');
    EXPECT_EQ(Format("%s", text.c_str()), text) << len;
    EXPECT_EQ(Format("%s%d", text.c_str(), 42), text + "42") << len;
  }
}

TEST(Messages, VerboseModeSilencesAllButErrors) {
  Quiet q;
  testing::internal::CaptureStdout();
  BeginProcessing("x");
  EndProcessing();
  TextOut("t");
  Warning("w", -1);
  Warnings("a", "b", 3);
  StartTimer();
  EndTimer();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Messages, TimerLine) {
  testing::internal::CaptureStdout();
  StartTimer();
  EndTimer();
  std::string out = testing::internal::GetCapturedStdout();
  // Starting and ending the timer at once uses far less than a tenth of a second, so the text
  // starts with 0.0.
  EXPECT_EQ(out.rfind("Time, used by process: 0.0", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 2), " \n");
}

TEST(MessagesDeath, ErrorsGoToErrorStreamWithStatus14) {
  EXPECT_EXIT(Error("Out of memory", -1), testing::ExitedWithCode(14), "^\nError: Out of memory!\n$");
  EXPECT_EXIT(Error("Line too long", 12), testing::ExitedWithCode(14), "^\nError at line 12: Line too long!\n$");
  EXPECT_EXIT(Errors("f.agm", "Can't open DD-model file", -1), testing::ExitedWithCode(14),
              "^\nError: f.agm : Can't open DD-model file!\n$");
  EXPECT_EXIT(Errors("a", "b", 0), testing::ExitedWithCode(14), "^\nError at line 0: a : b!\n$");
  // Errors print even when verbose_mode silences everything else.
  EXPECT_EXIT((verbose_mode = 1, Error("still shown", -1)), testing::ExitedWithCode(14), "still shown");
}

}  // namespace
