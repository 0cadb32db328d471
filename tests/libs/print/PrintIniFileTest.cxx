/*
 * Parses one job.ini with several sections and checks which keys end up in which field, then that
 * a missing file throws. Sections the parser does not know leave the fields alone.
 */
#include "libs/print/PrintIniFile.h"

#include "lib1/plat/Exception.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrintIniFile, KeepsTheFieldsOfItsSections) {
  zortest::ScratchDir dir;
  dir.write("job.ini",
            "[Device]\nDeviceName=dev\n"
            "[Document]\nName=Report 7\nCopies=3\nCollate=1\nOrientation=2\nPaperSize=9x\n"
            "PaperWidth=abc\nUnknown=1\n"
            "[ZorPrinterInfo]\nRealPrinterName=Office\n"
            "[PS]\nFile0=a.ps\nFile-1=b.ps\nFile=c\nFileX=d\n"
            "[Spool]\nFile1=s\n[ZRLE]\nFile2=z\n"
            "[Other]\nName=ignored\n");
  // The capture has to exist before the object, since parsing and its log lines happen in the
  // constructor.
  zortest::LogCapture log("PrintIniFile");
  print::PrintIniFile ini(dir.at("job.ini").c_str());
  EXPECT_STREQ("dev", ini.deviceName);
  EXPECT_STREQ("Report 7", ini.documentName);
  EXPECT_STREQ("Office", ini.realPrinterName);
  EXPECT_EQ(3, ini.copies);
  EXPECT_TRUE(ini.collateSet);
  EXPECT_EQ(1, ini.collate);
  EXPECT_EQ(2, ini.orientation);
  // Numbers are read up to the first character that is no digit: "9x" gives 9, "abc" gives 0.
  EXPECT_EQ(9, ini.paperSize);
  EXPECT_EQ(0, ini.paperWidth);
  // File0 and File-1 count; File and FileX, with no number, are dropped.
  ASSERT_EQ(2u, ini.psFiles.size());
  EXPECT_STREQ("b.ps", ini.psFiles[1]);
  EXPECT_EQ(1u, ini.spoolFiles.size());
  EXPECT_EQ(1u, ini.zrleFiles.size());
  EXPECT_EQ(1, log.count("ini document copies number (3)"));
  EXPECT_EQ(1, log.count("ini document collate (1)"));
}

TEST(PrintIniFile, AMissingFileThrows) {
  zortest::ScratchDir dir;
  EXPECT_THROW(print::PrintIniFile(dir.at("none.ini").c_str()), plat::Exception);
}
