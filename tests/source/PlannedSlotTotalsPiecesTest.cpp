// A data file larger than a piece is read, decoded and folded a piece at a
// time. Whatever the piece size (every cut of the file is tried), the plan
// must fold it exactly as the file decoded at once: the same totals of every
// window, the same file stamp and the same entry in the index of the data
// files; and where the whole file cannot be folded (a line to report, lines
// out of order), neither can its pieces. The totals the plan keeps once a
// window is passed must read back as the fold left them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "import/CommonTypeArrayStat.h"
#include "source/DataFileIndex.h"
#include "source/DataFilePieces.h"
#include "source/DecodedDataFile.h"
#include "source/EngineHandOver.h"
#include "source/ParsedFileCache.h"
#include "source/PlannedSlotTotals.h"
#include "support/TestSupport.h"

namespace {

using Totals = CommonTypeArrayStat::Totals;
using Window = PlannedSlotTotals::Window;

const DateTime kDay = DateTime::fromParts(2024, 3, 15, 0, 0);

// Lines of minutes 0, 1, 2, ... of 03/15/2024 from `from` on; `cells` after the date and time.
std::string WideLines(int from, int count, const std::function<std::string(int)>& cells, const char* end = "\n") {
    std::string text;
    for (int m = from; m < from + count; ++m) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "03/15/2024,%02d:%02d:00,", m / 60, m % 60);
        text += stamp + cells(m) + end;
    }
    return text;
}

std::string Numbers(int m) {
    return std::to_string((m * 37) % 101 - 20) + "." + std::to_string(m % 10) + "," + std::to_string(m % 3);
}

// What one fold of the file gave.
struct Folded {
    bool ok = false;
    std::vector<Totals> totals;  // every window of every read, in order
    DataFolder::FileStamp stamp;
    std::string index;  // the index's text after the fold
};

struct Case {
    const char* what;
    std::string content;
    std::size_t headerRows = 1;
    bool narrow = false;
    // Whether the file decoded at once folds.
    bool folds = true;
    // Pieces may leave to the ordinary reads a file the whole decode folds
    // (their own view of which lines have too few fields): never the reverse.
    bool piecesMayDecline = false;
};

class PiecesFixture {
public:
    explicit PiecesFixture(const Case& c) : case_(c) {
        WriteText(data.file("f.csv"), c.content);
        // Settled long before the read: the index takes it.
        SetFileTime(data.file("f.csv"), DateTime::fromParts(2023, 1, 1, 12, 0));
    }

    Folded Fold(std::size_t pieceBytes) const {
        PlannedSlotTotals plan;
        const std::vector<Window> quarters = Windows(15);
        const std::vector<Window> whole = {{kDay, kDay.addMinutes(24 * 60)}};
        // Tag A by every statistic that reads a field of its own, another
        // tag by its average over the day, A where F is above 0 (a filter:
        // row by row).
        std::vector<std::pair<SourceQuery, const std::vector<Window>*>> reads;
        for (const char* stat : {"TOTAL", "FIRST", "LAST", "MINIMUM", "MAXIMUM", "INVENTORY"})
            reads.emplace_back(Query("A", stat), &quarters);
        reads.emplace_back(Query(case_.narrow ? "B" : "F", "AVERAGE"), &whole);
        if (!case_.narrow) {
            SourceQuery filtered = Query("A", "TOTAL");
            filtered.filterTag = "F";
            filtered.filterOp = ">";
            filtered.filterValue = "0";
            reads.emplace_back(filtered, &quarters);
        }
        for (const auto& [q, w] : reads) EXPECT_TRUE(plan.Add(q, *w, !case_.narrow)) << q.sourceTag;

        ParsedFileCache cache;
        DataFileIndex index(home.file(DataFileIndex::kFileName));
        PlanReadSpec spec;
        spec.folder = data.path();
        spec.mask = "*.csv";
        spec.wide = !case_.narrow;
        spec.layout.headerRows = case_.headerRows;
        spec.layout.dateCol = "1";
        spec.layout.timeCol = case_.narrow ? "1" : "2";
        spec.layout.dateTimeOneColumn = case_.narrow;
        if (case_.narrow) {
            spec.tagColumn = 2;
            spec.valueColumn = 3;
        }
        spec.files = &cache;
        spec.threads = 2;
        spec.index = &index;
        spec.pieceBytes = pieceBytes;
        index.UseSettings(DataFileIndex::SettingsKey(spec.wide, spec.layout));

        Folded out;
        out.ok = plan.Fold(spec);
        out.index = index.Text();
        if (!out.ok) return out;
        out.stamp = plan.Files().at(0).stamp;
        for (const auto& [q, w] : reads) {
            const PlannedSlotTotals::Group* g = plan.GroupOf(q);
            EXPECT_NE(g, nullptr);
            if (!g) continue;
            std::size_t hint = 0;
            for (const Window& win : *w) {
                const Totals* t = PlannedSlotTotals::Find(*g, win.first, win.second, hint);
                EXPECT_NE(t, nullptr);
                out.totals.push_back(t ? *t : Totals{});
            }
        }
        return out;
    }

private:
    static SourceQuery Query(const char* tag, const char* statistic) {
        SourceQuery q;
        q.sourceTag = tag;
        q.sourceStatistic = statistic;
        return q;
    }
    static std::vector<Window> Windows(int minutes) {
        std::vector<Window> w;
        for (int m = 0; m < 24 * 60; m += minutes) w.emplace_back(kDay.addMinutes(m), kDay.addMinutes(m + minutes));
        return w;
    }

    Case case_;
    TempDir data, home;
};

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool Same(const Totals& a, const Totals& b) {
    return a.samples == b.samples && SameBits(a.sum, b.sum) && SameBits(a.first, b.first) && SameBits(a.last, b.last) &&
           SameBits(a.minimum, b.minimum) && SameBits(a.maximum, b.maximum) && SameBits(a.inventory, b.inventory) &&
           SameBits(a.aboveThreshold, b.aboveThreshold) && SameBits(a.belowThreshold, b.belowThreshold) &&
           SameBits(a.atThreshold, b.atThreshold);
}

std::vector<Case> Cases() {
    const std::string header = "Date,Time,A,F\n";
    std::vector<Case> cases;
    cases.push_back({"LF line ends, a header row", header + WideLines(0, 40, Numbers)});
    cases.push_back({"CR LF line ends (a CR and its LF fall in different pieces)",
                     "Date,Time,A,F\r\n" + WideLines(0, 40, Numbers, "\r\n")});
    {
        // Without a header no tag is found by name: learnt by the index, not folded.
        Case c{"no header row", WideLines(0, 40, Numbers), 0};
        c.folds = false;
        cases.push_back(c);
    }
    cases.push_back({"a byte-order mark before the header", "\xEF\xBB\xBF" + header + WideLines(0, 40, Numbers)});
    cases.push_back(
        {"the last line without its end", header + WideLines(0, 40, Numbers) + "03/15/2024,00:40:00,7.5,1"});
    cases.push_back({"quoted fields, one holding the separator", "Date,Time,A,F,Note\n" + WideLines(0, 40, [](int m) {
                                                                     return "\"" + std::to_string(m % 17) + ".5\"," +
                                                                            std::to_string(m % 2) + ",\"a, b\"";
                                                                 })});
    cases.push_back({"blank and text cells", header + WideLines(0, 40, [](int m) {
                                                 return m % 7 == 0    ? std::string(",1")
                                                        : m % 11 == 0 ? std::string("n/a,2")
                                                                      : Numbers(m);
                                             })});
    {
        // Held at the others' width, nothing kept; a small piece around the
        // long line holds it at the long line's width and keeps the others.
        Case c{"a line with more fields than the others",
               header + WideLines(0, 20, Numbers) + "03/15/2024,00:20:00,5,1,extra\n" + WideLines(21, 20, Numbers)};
        c.piecesMayDecline = true;
        cases.push_back(c);
    }
    {
        Case c{"a broken line (too few fields) in the middle",
               header + WideLines(0, 20, Numbers) + "03/15/2024,00:20:00\n" + WideLines(21, 20, Numbers)};
        c.folds = false;
        cases.push_back(c);
    }
    {
        Case c{"a line without a date",
               header + WideLines(0, 20, Numbers) + "garbage,,1,1\n" + WideLines(21, 20, Numbers)};
        c.folds = false;
        cases.push_back(c);
    }
    {
        Case c{"lines out of time order", header + WideLines(20, 20, Numbers) + WideLines(0, 20, Numbers)};
        c.folds = false;
        cases.push_back(c);
    }
    {
        // 6 short lines of 200: more than the whole file's allowance of 4,
        // so the file is held at their width and nothing is kept.
        Case c{"some lines with fewer fields than the others",
               "Date,Time,A,F,G\n" + WideLines(0, 60, [](int m) { return Numbers(m) + ",9"; }) +
                   WideLines(60, 6, Numbers) + WideLines(66, 134, [](int m) { return Numbers(m) + ",9"; })};
        c.piecesMayDecline = true;
        cases.push_back(c);
    }
    {
        Case c{"narrow lines", "DateTime,Tag,Value\n"};
        for (int m = 0; m < 30; ++m) {
            for (const char* tag : {"A", "B"}) {
                char line[64];
                std::snprintf(line, sizeof line, "03/15/2024 %02d:%02d:00,%s,%d.25\n", m / 60, m % 60, tag,
                              (m * 7) % 23);
                c.content += line;
            }
        }
        c.narrow = true;
        cases.push_back(c);
    }
    {
        Case c{"narrow, a line without a number",
               "DateTime,Tag,Value\n03/15/2024 00:00:00,A,1\n03/15/2024 00:01:00,A,x\n"
               "03/15/2024 00:02:00,A,2\n"};
        c.narrow = true;
        c.folds = false;
        cases.push_back(c);
    }
    return cases;
}

TEST(PlannedSlotTotalsPieces, EveryCutOfTheFileFoldsAsTheWholeFile) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        PiecesFixture fixture(c);
        const Folded whole = fixture.Fold(PlanReadSpec::kPieceBytes);
        EXPECT_EQ(whole.ok, c.folds);
        EXPECT_NE(whole.index.find("f.csv"), std::string::npos) << "the index learns the file";
        // From one byte a piece (the first lines cut at every byte) to the
        // whole file.
        std::vector<std::size_t> sizes;
        for (std::size_t piece = 1; piece <= 32; ++piece) sizes.push_back(piece);
        for (std::size_t parts = 8; parts >= 1; --parts) sizes.push_back(c.content.size() / parts + parts % 3);
        for (const std::size_t piece : sizes) {
            SCOPED_TRACE("piece of " + std::to_string(piece) + " bytes");
            const Folded pieces = fixture.Fold(piece);
            EXPECT_EQ(pieces.index, whole.index);
            if (!pieces.ok && c.piecesMayDecline) continue;
            ASSERT_EQ(pieces.ok, whole.ok);
            if (!whole.ok) continue;
            EXPECT_EQ(pieces.stamp, whole.stamp);
            ASSERT_EQ(pieces.totals.size(), whole.totals.size());
            for (std::size_t i = 0; i < whole.totals.size(); ++i)
                ASSERT_TRUE(Same(pieces.totals[i], whole.totals[i])) << "window " << i;
        }
    }
}

// The pieces put together are the file, each but the last ending a line.
TEST(PlannedSlotTotalsPieces, PiecesEndAtLineEndsAndMakeUpTheFile) {
    const std::vector<std::string> contents = {
        "", "a", "a\n", "ab\ncd\r\n\nefg", "\n\n\n", std::string(50, 'x') + "\ny\n"};
    for (const std::string& content : contents) {
        TempDir dir;
        WriteText(dir.file("f"), content);
        for (std::size_t size = 1; size <= content.size() + 1; ++size) {
            DataFilePieces pieces(dir.file("f"), size);
            std::string all, piece;
            std::vector<std::string> got;
            while (pieces.Next(piece)) got.push_back(piece);
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_FALSE(got[i].empty());
                if (i + 1 < got.size()) {
                    EXPECT_EQ(got[i].back(), '\n') << content << " / " << size;
                }
                all += got[i];
            }
            EXPECT_EQ(all, content) << size;
            EXPECT_TRUE(pieces.Done());
            EXPECT_EQ(pieces.Reader().Status(), DataFolder::ReadStatus::Ok);
            EXPECT_EQ(pieces.Reader().Stamp(), *DataFolder::StampOf(dir.file("f")));
        }
    }
    DataFilePieces missing(TempDir().file("none"), 8);
    std::string piece;
    EXPECT_FALSE(missing.Next(piece));
    EXPECT_EQ(missing.Reader().Status(), DataFolder::ReadStatus::Missing);
}

// The windows' totals are kept compactly once the sweep has passed them:
// read back, each is what a fold of its rows alone gives, and a read of a
// statistic whose fields the plan did not keep is not answered from it.
TEST(PlannedSlotTotalsPieces, KeptTotalsReadBackAsFolded) {
    Case c{"", "Date,Time,A,F\n" + WideLines(0, 120, Numbers)};
    PiecesFixture fixture(c);
    const Folded folded = fixture.Fold(PlanReadSpec::kPieceBytes);
    ASSERT_TRUE(folded.ok);
    // The first read (TOTAL of A by quarter hours): samples and sum of its minutes.
    for (int q = 0; q < 8; ++q) {
        Totals want;
        for (int m = q * 15; m < q * 15 + 15; ++m) {
            const double v = std::stod(Numbers(m));
            ++want.samples;
            want.sum += v;
        }
        EXPECT_EQ(folded.totals[q].samples, want.samples) << q;
        EXPECT_DOUBLE_EQ(folded.totals[q].sum, want.sum) << q;
    }
    EXPECT_EQ(folded.totals[8].samples, 0) << "a window past the data";

    PlannedSlotTotals plan;
    SourceQuery q;
    q.sourceTag = "A";
    q.sourceStatistic = "TOTAL";
    ASSERT_TRUE(plan.Add(q, {{kDay, kDay.addMinutes(15)}}, true));
    const PlannedSlotTotals::Group* g = plan.GroupOf(q);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Answers("AVERAGE"));
    EXPECT_TRUE(g->Answers("COUNT"));
    EXPECT_FALSE(g->Answers("MAXIMUM"));
    EXPECT_FALSE(g->Answers("TIMEGT(5)"));
}

}  // namespace
