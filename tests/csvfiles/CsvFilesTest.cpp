/*
 * Tests the CSV side: the variable list reader CommonVarGathererCSV, the records CommonTypeVarCSV
 * builds from it, file name token expansion, and CommonFacilityWriterCSV with the CsvOutputRun
 * shared by the writers of one run. The fixture sets both the input and the output folder to its
 * temporary folder, so each test writes its own list or output file there and checks the file, the
 * reader's results and the log text. The writer tests follow the order a run needs: write lines,
 * FinishFacility per facility, and for overwrite mode, Finish on the run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "csvfiles/CommonFacilityWriterCSV.h"
#include "csvfiles/CommonTypeVarCSV.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "csvfiles/ExpandFileNameTokens.h"
#include "platform/FileSystem.h"
#include "support/ProcessFixture.h"

namespace {
// Folders get a trailing slash so file names join directly; ProcessFixture receives a fixed time.
struct CsvFiles : ProcessFixture, ::testing::Test {
    CsvFiles() : ProcessFixture(DateTime::fromParts(2024, 3, 5, 7, 4, 0)) {
        pw.gCsvInPath = dir.path() + "/";
        pw.gCsvInFilename = "vars.csv";
        pw.gCsvOutPath = dir.path() + "/";
        pw.gCsvOutFilename = "out.csv";
    }
    // MoveFirst resets the cursors; facilities form the outer walk and each facility's variables
    // the inner one, giving "facility|variable" strings.
    std::vector<std::string> Variables(CommonVarGathererCSV& g) {
        std::vector<std::string> out;
        g.MoveFirst();
        while (!g.EOF_Facility()) {
            while (!g.EOF_Variable()) {
                out.push_back(g.Current_Facility() + "|" + g.Current_Variable());
                g.MoveNext_Variable();
            }
            g.MoveNext_Facility();
        }
        return out;
    }
};
}  // namespace

// Quotes are stripped and commas become semicolons, giving the variable string; every variable
// lands in the one facility CSVSCADA.
TEST_F(CsvFiles, VariableListLinesBecomeVariableStrings) {
    // A list written on either kind of system, or edited on both, reads the same.
    for (const std::string eol : {"\r\n", "\n"}) {
        WriteText(dir.file("vars.csv"), "Tag,Start,Stop,Type,Stat,Scale,Dec,Code" + eol +
                                            "\"TAG1\",\"00:00\",\"23:59\",\"SAME\",\"AVERAGE\",\"1\",\"2\",\"P\"" +
                                            eol + "TAG2,00:00,01:00,SAME,TOTAL,0.5,1,H\r\n" + eol +
                                            "TAG1,00:00,23:59,SAME,AVERAGE,1,2,P" + eol);
        CommonVarGathererCSV g(pw);
        ASSERT_TRUE(g.ReadKorvanVelm()) << g.ReadProblem();
        EXPECT_EQ(g.TotalVariable(), 2);  // the repeated line counts once
        EXPECT_EQ(g.TotalFacility(), 1);
        EXPECT_EQ(g.FacilID2FacilNameHash.item("CSVSCADA"), "CSVSCADA");
        EXPECT_EQ(Variables(g), (std::vector<std::string>{"CSVSCADA|TAG1;00:00;23:59;SAME;AVERAGE;1;2;P",
                                                          "CSVSCADA|TAG2;00:00;01:00;SAME;TOTAL;0.5;1;H"}));
        // Line numbers count the header as line 1; a repeated line keeps its first.
        EXPECT_EQ(g.LineOf("TAG1;00:00;23:59;SAME;AVERAGE;1;2;P"), 2);
        EXPECT_EQ(g.LineOf("TAG2;00:00;01:00;SAME;TOTAL;0.5;1;H"), 3);
        EXPECT_EQ(g.LineOf("TAG9;00:00;23:59;SAME;AVERAGE;1;2;P"), 0);
        EXPECT_TRUE(g.ReadAboutCollector());
        // Without collector details the collector ID and time zone offset read as 0.
        EXPECT_EQ(g.CollectorID, 0);
        EXPECT_EQ(g.CollectorTimeZoneOffset, 0);
    }
}

TEST_F(CsvFiles, BadVariableLists) {
    const std::string file = dir.path() + "/vars.csv";
    const std::string none = "Importfile '" + file + "' does not contain any variables!";
    struct Case {
        const char* name;
        const char* content;
        std::string problem;  // empty: the read succeeds
        std::int32_t variables;
        std::vector<std::string> logged;
    } cases[] = {
        {"header only", "Tag,Start\r\n", none, 0, {}},
        {"header without line end", "Tag,Start", none, 0, {}},
        {"empty", "", none, 0, {}},
        {"blank lines only", "Tag\n\r\n\n", none, 0, {}},
        {"nine fields skipped, the others load",
         "Tag\r\nA,00:00,23:59,SAME,AVERAGE,1,2,P\r\nB,00:00,23:59,SAME,AVERAGE,1,2,P,X\r\nC,00:00,01:00,SAME,LAST,1,2,"
         "H\r\n",
         "",
         2,
         {"Line 3 of " + file + " has 9 fields; a variable needs 8: B,00:00,23:59,SAME,AVERAGE,1,2,P,X"}},
        {"too few fields",
         "Tag\nA,00:00,23:59,SAME,AVERAGE,1,2,P\n\nB,00:00\n",
         "",
         1,
         {"Line 4 of " + file + " has 2 fields; a variable needs 8: B,00:00"}},
        {"every line bad",
         "Tag\nA\nB,1,2,3,4,5,6,7,8,9\n",
         none + " 2 line(s) had the wrong number of fields.",
         0,
         {"Line 2 of " + file + " has 1 field; a variable needs 8: A",
          "Line 3 of " + file + " has 10 fields; a variable needs 8: B,1,2,3,4,5,6,7,8,9"}},
    };
    // The log builds up across cases, so each check only searches it for its own lines.
    for (const auto& c : cases) {
        WriteText(dir.file("vars.csv"), c.content);
        CommonVarGathererCSV g(pw);
        // The read succeeds whenever one variable loads, even with lines skipped; only a list with
        // none fails.
        EXPECT_EQ(g.ReadKorvanVelm(), c.problem.empty()) << c.name;
        EXPECT_EQ(g.ReadProblem(), c.problem) << c.name;
        EXPECT_EQ(g.TotalVariable(), c.variables) << c.name;
        const std::string log = LogText();
        if (!c.problem.empty()) {
            EXPECT_NE(log.find(c.problem), std::string::npos) << c.name;
        }
        for (const auto& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << c.name << ": " << line;
    }
    pw.gCsvInFilename = "missing.csv";
    CommonVarGathererCSV g(pw);
    EXPECT_FALSE(g.ReadKorvanVelm());
    // A missing file is a problem that is both returned and logged.
    EXPECT_EQ(g.ReadProblem(), "Importfile '" + dir.path() + "/missing.csv' Does not exist!");
    EXPECT_NE(LogText().find(g.ReadProblem()), std::string::npos);
    // An empty file name fails before any file access, naming the configuration key.
    pw.gCsvInFilename.clear();
    EXPECT_FALSE(g.ReadKorvanVelm());
    EXPECT_NE(g.ReadProblem().find("CSV\\CSV_IN_FILENAME is empty"), std::string::npos);
}

TEST_F(CsvFiles, GathererCursorsAndWholeItems) {
    CommonVarGathererCSV g(pw);
    // A new gatherer has nothing, so both cursors start at their end.
    g.MoveFirst();
    EXPECT_TRUE(g.EOF_Facility());
    EXPECT_TRUE(g.EOF_Variable());
    g.ADHOCAddVariable("b", "34");
    g.ADHOCAddVariable("b", "3");  // not taken for the listed 34
    g.ADHOCAddVariable("B", "34");
    g.ADHOCAddVariable("a", "1");
    // Three variables over two facilities: "b" and "B" count as one facility here, listed as "B",
    // and the second ("B", "34") adds nothing.
    EXPECT_EQ(g.TotalVariable(), 3);
    EXPECT_EQ(g.TotalFacility(), 2);
    const auto vars = Variables(g);
    EXPECT_EQ(vars.size(), 3u);
    EXPECT_NE(std::find(vars.begin(), vars.end(), "B|3"), vars.end());
}

// TAG2's "abc" factor fails conversion and TAG3 has too few fields, so only TAG1 becomes a record.
TEST_F(CsvFiles, RecordsFromVariableStrings) {
    WriteText(dir.file("vars.csv"),
              "h\r\nTAG1,00:00,23:59,SAME,AVERAGE,1,2,P\r\nTAG2,00:00,01:00,SAME,TOTAL,abc,1,H\r\nTAG3,00:00\r\n");
    CommonVarGathererCSV g(pw);
    ASSERT_TRUE(g.ReadKorvanVelm());
    CommonTypeVarCSV cache(pw);
    ASSERT_TRUE(cache.ReadKorvanVelmCSV(g));
    EXPECT_EQ(cache.Count(), 1);
    // The facility is looked up as "csvscada", found under CSVSCADA.
    const auto rec = cache.GetVarRecordCSV("csvscada", "TAG1;00:00;23:59;SAME;AVERAGE;1;2;P");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->gScadaTag(), "TAG1");
    EXPECT_EQ(rec->gName(), "TAG1 AVERAGE");
    EXPECT_EQ(rec->gNumber(), 2);  // its line in the list
    EXPECT_EQ(rec->gVarType(), "P");
    EXPECT_EQ(rec->gScadaStat(), "AVERAGE");
    EXPECT_EQ(rec->gScadaFactor(), 1);
    EXPECT_EQ(rec->gDecPlaces(), 2);
    EXPECT_EQ(rec->gStartTimeMinutes(), 0);
    // A 23:59 stop is read as the end of the day, 1440 minutes, not 1439.
    EXPECT_EQ(rec->gStopTimeMinutes(), 1440);
    EXPECT_EQ(rec->gInterfaceType(), 0);
    EXPECT_TRUE(rec->gHighRangeFilter().isNull());
    EXPECT_TRUE(rec->gDeadBand().isText());
    const std::string log = LogText();
    EXPECT_NE(
        log.find(
            "Error in Sub ExpandVaridToRecord(VarId = TAG2;00:00;01:00;SAME;TOTAL;abc;1;H): Error 13  Type mismatch"),
        std::string::npos);
    // A line with too few fields never reaches the records: the list reader skips it.
    EXPECT_NE(log.find("Line 4 of " + dir.path() + "/vars.csv has 2 fields; a variable needs 8: TAG3,00:00"),
              std::string::npos);
}

// A token is replaced only at its first occurrence, and a long form is not expanded once its short
// form was.
TEST(FileNameTokens, Expansion) {
    const DateTime d = DateTime::fromParts(2024, 3, 5, 7, 4, 0);
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"export_{yyyy}{mm}{dd}_{hh}{nn}.csv", "export_20240305_0704.csv"},
        {"x_{M}_{D}_{H}_{N}_{YY}.csv", "x_3_5_7_4_24.csv"},
        {"{MM}{mm}.csv", "03{mm}.csv"},  // only the first occurrence
        {"{m}{mm}.csv", "3{mm}.csv"},    // the long form only when the short is absent
        {"plain.csv", "plain.csv"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandFileNameTokens(c.pattern, d), c.expected) << c.pattern;
}

// Stop time is start plus the interval less one minute: 60 gives 7:59, 30 gives 7:29 and 1440
// gives 6:59 the next day. The tag keeps only what follows "@@", and the value column is the text
// given, so 0.1 + 0.2 prints as "0.3".
TEST_F(CsvFiles, WriterLinesHeaderAndAppend) {
    CsvOutputRun run;
    {
        CommonFacilityWriterCSV w(pw, run);
        w.facilID = "CSVSCADA";
        ASSERT_TRUE(w.FileCreated());
        const DateTime t = DateTime::fromParts(2024, 3, 5, 7, 0, 0);
        EXPECT_TRUE(w.WriteToKorvanVelm("H", 0, t, 12.5, "12.5", 0, "PLANT@@FI101", 60, "AVERAGE"));
        EXPECT_TRUE(w.PerfromedLogicalWrite && w.PerfromedPhysicalWrite);
        EXPECT_EQ(w.PerfromedWriteDateStamp, t);
        EXPECT_TRUE(w.WriteToKorvanVelm("T", 0, t, 1, "RUNNING", 0, "PUMP1", 1440, "LAST"));
        EXPECT_TRUE(w.WriteToKorvanVelm("Q", 0, t, 1, "OPEN", 0, "VALVE", 30, "LAST"));  // 30-minute text
        EXPECT_TRUE(w.WriteToKorvanVelm("P", 0, t, 0.1 + 0.2, "0.3", 0, "FT", 1440, "TOTAL"));
        std::string error;
        EXPECT_TRUE(w.FinishFacility(error)) << error;
    }
    // With gCsvOutScadaStat the tag gains ":" and the statistic, as the last line shows.
    pw.gCsvOutScadaStat = true;
    CsvOutputRun second;
    CommonFacilityWriterCSV w(pw, second);  // appends: no second header
    w.facilID = "CSVSCADA";
    EXPECT_TRUE(w.WriteToKorvanVelm("H", 0, DateTime::fromParts(2024, 3, 5, 8, 0, 0), 3, "3", 0, "PLANT@@FI101", 60,
                                    "AVERAGE"));
    std::string error;
    EXPECT_TRUE(w.FinishFacility(error)) << error;
    EXPECT_EQ(ReadText(dir.file("out.csv")),
              "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n"
              "\"2024/3/5 7:00\",\"2024/3/5 7:59\",\"FI101\",\"12.5\"\r\n"
              "\"2024/3/5 7:00\",\"2024/3/6 6:59\",\"PUMP1\",\"RUNNING\"\r\n"
              "\"2024/3/5 7:00\",\"2024/3/5 7:29\",\"VALVE\",\"OPEN\"\r\n"
              "\"2024/3/5 7:00\",\"2024/3/6 6:59\",\"FT\",\"0.3\"\r\n"
              "\"2024/3/5 8:00\",\"2024/3/5 8:59\",\"FI101:AVERAGE\",\"3\"\r\n");
    EXPECT_EQ(w.FileName(), dir.file("out.csv"));
}

// With overwrite on, the old file stays until run.Finish, which then replaces it once with a
// header and every facility's lines.
TEST_F(CsvFiles, OverwriteStartsTheFileOncePerRun) {
    WriteText(dir.file("out.csv"), "old content\r\n");
    pw.gCsvOutOverwrite = true;
    CsvOutputRun run;
    const DateTime t = DateTime::fromParts(2024, 3, 5, 0, 0, 0);
    for (const char* facility : {"F1", "F2"}) {
        CommonFacilityWriterCSV w(pw, run);
        w.facilID = facility;
        EXPECT_TRUE(w.WriteToKorvanVelm("P", 0, t, 1, "1", 0, facility, 1440, "TOTAL"));
        std::string error;
        EXPECT_TRUE(w.FinishFacility(error)) << error;
    }
    EXPECT_EQ(ReadText(dir.file("out.csv")), "old content\r\n");  // until the run ends
    EXPECT_TRUE(run.Finish(pw, true));
    EXPECT_EQ(ReadText(dir.file("out.csv")),
              "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n"
              "\"2024/3/5 0:00\",\"2024/3/5 23:59\",\"F1\",\"1\"\r\n"
              "\"2024/3/5 0:00\",\"2024/3/5 23:59\",\"F2\",\"1\"\r\n");
}

TEST_F(CsvFiles, UnopenableOutputFails) {
    CsvOutputRun run;
    // An empty file name leaves only the folder, which cannot be opened as a file.
    pw.gCsvOutFilename = "";  // the folder itself
    CommonFacilityWriterCSV w(pw, run);
    w.facilID = "CSVSCADA";
    EXPECT_FALSE(w.FileCreated());
    EXPECT_FALSE(w.WriteToKorvanVelm("P", 0, DateTime(), 1, "1", 0, "T", 1440, "TOTAL"));
    EXPECT_NE(LogText().find("Error in WriteToKorvanVelm (Writing to Text File): "), std::string::npos);

    // A missing folder is not created, so the writer fails there too.
    pw.gCsvOutPath = dir.path() + "/missing-folder/";
    pw.gCsvOutFilename = "out.csv";
    CommonFacilityWriterCSV w2(pw, run);
    EXPECT_FALSE(w2.FileCreated());
    w2.facilID = "";
    EXPECT_FALSE(w2.WriteToKorvanVelm("P", 0, DateTime(), 1, "1", 0, "T", 1440, "TOTAL"));
}

// With overwrite off a facility's lines are appended as one piece when its
// walk is complete, however many of them wait on the way (in memory, or in
// a scratch file beyond the bound); a writer destroyed before that adds
// nothing and leaves no file behind.
TEST_F(CsvFiles, AFacilitysLinesAreAppendedOnlyWhenItsWalkIsComplete) {
    const std::string old = "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n\"old\",\"old\",\"OLD\",\"1\"\r\n";
    std::string lines;
    for (int h = 0; h < 24; ++h) {
        lines +=
            CommonFacilityWriterCSV::FormatLine(DateTime::fromParts(2024, 3, 5, h, 0, 0), 60, "FT1", "2.5") + "\r\n";
    }
    struct Case {
        const char* name;
        std::size_t holdInMemory;
        bool finish;
    } cases[] = {
        {"held in memory, finished", 8 << 20, true}, {"held in memory, abandoned", 8 << 20, false},
        {"every line spilled, finished", 1, true},   {"every line spilled, abandoned", 1, false},
        {"some lines spilled, finished", 150, true}, {"some lines spilled, abandoned", 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir.file("out.csv"), old);
        CsvOutputRun run;
        run.holdInMemory = c.holdInMemory;
        {
            CommonFacilityWriterCSV w(pw, run);
            w.facilID = c.name;
            for (int h = 0; h < 24; ++h) {
                // The value text is empty, yet each line reads 2.5, matching what FormatLine gave
                // from the text "2.5".
                ASSERT_TRUE(w.WriteToKorvanVelm("H", 0, DateTime::fromParts(2024, 3, 5, h, 0, 0), 2.5, "", 0, "FT1", 60,
                                                "AVERAGE"));
            }
            // Nothing reaches the output while the walk is open.
            EXPECT_EQ(ReadText(dir.file("out.csv")), old);
            std::string error;
            if (c.finish) {
                EXPECT_TRUE(w.FinishFacility(error)) << error;
            }
        }
        EXPECT_EQ(ReadText(dir.file("out.csv")), c.finish ? old + lines : old);
        // Finished or abandoned, no scratch file stays in the folder.
        EXPECT_EQ(FileSystem::ListFiles(dir.path()), std::vector<std::string>{"out.csv"});
        // Only an abandoned writer logs that its facility added nothing.
        const bool said =
            LogText().find("Nothing of facility '" + std::string(c.name) + "' was added to the output file " +
                           dir.file("out.csv") + ": its import did not finish.") != std::string::npos;
        EXPECT_EQ(said, !c.finish);
    }
}

// A new file gets its header with the facility's first lines, even when the
// facility had no value; a facility that did not finish creates no file.
TEST_F(CsvFiles, ANewFileIsCreatedWithItsHeaderOnlyByAFinishedFacility) {
    const std::string header = "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n";
    for (const bool finish : {false, true}) {
        // Starts each case without an output file.
        std::filesystem::remove(dir.file("out.csv"));
        CsvOutputRun run;
        {
            CommonFacilityWriterCSV w(pw, run);
            w.facilID = "F1";
            ASSERT_TRUE(w.FileCreated());
            std::string error;
            if (finish) {
                EXPECT_TRUE(w.FinishFacility(error)) << error;
            }
        }
        // The file exists only when FinishFacility ran, and then holds just the header.
        EXPECT_EQ(FileSystem::IsFile(dir.file("out.csv")), finish);
        if (finish) {
            EXPECT_EQ(ReadText(dir.file("out.csv")), header);
        }
    }
}
