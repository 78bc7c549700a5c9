/*
 * Checks PdfReaderExit alone, from bare exit codes with no process started: the message, which for
 * code 3 depends on whether a password was given, and the out-of-memory flag.
 */
#include "driver/pdf_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(PdfReader, ExitCodesSayWhatBefellTheDocument) {
  Settings none, withPassword;
  withPassword.userPassword = "secret";
  struct Case {
    int code;
    // Refers to one of the two Settings above, which have to outlive the table.
    const Settings& settings;
    const char* message;
    bool outOfMemory;
  } cases[] = {
      {0, none, "", false},
      // Its own message already said why it could not read the PDF.
      {1, none, "", false},
      {3, none, "the PDF is encrypted: it needs a password (-upw or -opw)", false},
      {3, withPassword, "the PDF is encrypted: the password given does not open it", false},
      {4, none, "some pages of the PDF could not be read", false},
      {5, none, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ExitMeaning meaning = PdfReaderExit(c.code, c.settings);
    EXPECT_EQ(meaning.message, c.message);
    EXPECT_EQ(meaning.outOfMemory, c.outOfMemory);
  }
}

}  // namespace
